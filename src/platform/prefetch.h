#pragma once
// Asks for memory ahead of its reading, so that a walk from one record to the next does not
// wait on each in turn. A hint: nothing happens where the compiler has no such call.

#include <cstdint>

namespace qs {

inline constexpr int64_t kCacheLineBytes = 64;

// Every cache line of [start, start + length).
inline void prefetchBytes(const char* start, int64_t length) {
#if defined(__GNUC__)
  for (int64_t at = 0; at < length; at += kCacheLineBytes) __builtin_prefetch(start + at);
#else
  (void)start;
  (void)length;
#endif
}

}  // namespace qs
