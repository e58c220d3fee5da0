#include <windows.h>

#include "platform/terminal.h"

namespace qs {

bool isTerminal(int descriptor) {
  // Not _isatty: it says yes for every character device, NUL among them, and qspatch would
  // then ask a question that nobody can answer.
  DWORD mode = 0;
  const DWORD handle = descriptor == 0 ? STD_INPUT_HANDLE : STD_ERROR_HANDLE;
  return GetConsoleMode(GetStdHandle(handle), &mode) != 0;
}

}  // namespace qs
