#include "platform/ansi_order.h"

#include <algorithm>
#include <cstring>

namespace qs {

// Placeholder until the locale order lands: plain byte order of the C strings.
int ansiCompare(std::string_view a, std::string_view b) {
  a = a.substr(0, std::min(a.size(), a.find('\0')));
  b = b.substr(0, std::min(b.size(), b.find('\0')));
  return a.compare(b);
}

}  // namespace qs
