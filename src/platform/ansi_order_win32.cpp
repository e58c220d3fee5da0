#include <windows.h>

#include <string>

#include "platform/ansi_order.h"

namespace qs {

// The real function: the copies end at the first zero byte, as lstrcmpA reads its texts.
int ansiCompare(std::string_view a, std::string_view b) {
  return lstrcmpA(std::string(a).c_str(), std::string(b).c_str());
}

}  // namespace qs
