/*
 * Has the system write its message into a stack buffer, then trims the tail.
 */
#include "platform/win32_error.h"

#include <windows.h>

namespace qs {

std::string win32ErrorText(uint32_t error) {
  char buffer[512];
  // Inserts such as %1 stay as plain text, since no arguments are passed for them.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, buffer, sizeof buffer, nullptr);
  while (length > 0 &&
         (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' || buffer[length - 1] == ' ')) {
    --length;
  }
  if (length == 0) return "error " + std::to_string(error);
  return std::string(buffer, length);
}

}  // namespace qs
