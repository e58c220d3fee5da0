/*
 * Counts the processors in the process's affinity mask, falls back to the hardware's count and
 * never answers below 1; the current processor is given as -1, and leaving one does nothing.
 */
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "platform/helper_threads.h"

namespace qs {

unsigned usableProcessors() {
  unsigned count = 0;
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    count = static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process)));
  }
  if (count == 0) count = std::thread::hardware_concurrency();
  return std::max(1u, count);
}

int currentProcessor() {
  return -1;
}

void leaveProcessor(int) {}

}  // namespace qs
