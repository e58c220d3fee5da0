#pragma once
// The system the program is built for, for the few choices above src/platform that differ
// by system: each such choice is an `if constexpr`, so that every branch builds (and its
// functions are tested) on every system.

namespace qs {

#ifdef _WIN32
inline constexpr bool kBuiltForWindows = true;
#else
inline constexpr bool kBuiltForWindows = false;
#endif

}  // namespace qs
