#pragma once
// Paths written for a file system that ignores case (the game's settings, the registry), found
// on one that does not: where a path does not exist as written, each of its parts is looked up
// among its folder's entries without regard to ASCII case, as Wine does.

#include <string>

namespace qs {

// `path` with every part that does not exist as written replaced by an entry of its folder
// that matches without case (the first in byte order when several do). From the first part
// that nothing matches on, the rest is kept as written. On Windows the path is returned as is.
std::string resolvePathCase(const std::string& path);

// That lookup as a machine does it; tests give paths as written.
class PathCase {
 public:
  virtual ~PathCase() = default;
  virtual std::string resolve(const std::string& path) = 0;
};
PathCase& systemPathCase();

}  // namespace qs
