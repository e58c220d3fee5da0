#pragma once
// A clock read after every record of a walk, to decide when a window's messages are due:
// it costs a few nanoseconds and ticks every few milliseconds, fine enough for that.

#include <cstdint>

namespace qs {

// Milliseconds on a clock that never goes back.
int64_t coarseMilliseconds();

}  // namespace qs
