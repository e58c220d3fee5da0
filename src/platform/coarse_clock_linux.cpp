/*
 * Reads the kernel's tick-grained monotonic clock, with the standard steady clock as fallback.
 */
#include <time.h>

#include <chrono>

#include "platform/coarse_clock.h"

namespace qs {

int64_t coarseMilliseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    // 2 s and 345678901 ns give 2345.
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace qs
