/*
 * Counts milliseconds since system start in 64 bits, avoiding GetTickCount's 49.7-day wrap.
 */
#include <windows.h>

#include "platform/coarse_clock.h"

namespace qs {

int64_t coarseMilliseconds() {
  return static_cast<int64_t>(GetTickCount64());
}

}  // namespace qs
