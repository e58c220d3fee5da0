#include "cli/verbs.h"

namespace qs::cli {

int runPatch(Args, Streams&) {
  return kExitUsage;
}  // not built yet

}  // namespace qs::cli
