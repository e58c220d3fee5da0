#include "cli/verbs.h"

namespace qs::cli {

int runScan(Args, Streams&) { return kExitUsage; }  // not built yet

}  // namespace qs::cli
