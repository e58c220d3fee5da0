#include "platform/path_case.h"

namespace qs {

// Windows' own file system ignores case already.
std::string resolvePathCase(const std::string& path) {
  return path;
}

}  // namespace qs
