/*
 * Hands out one process-wide resolver that forwards to the resolvePathCase built for the system.
 */
#include "platform/path_case.h"

namespace qs {

namespace {
class SystemPathCase final : public PathCase {
 public:
  std::string resolve(const std::string& path) override { return resolvePathCase(path); }
};
}  // namespace

PathCase& systemPathCase() {
  static SystemPathCase pathCase;
  return pathCase;
}

}  // namespace qs
