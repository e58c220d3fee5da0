#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/helper_threads.h"

namespace qs {

unsigned usableProcessors() {
  unsigned count = 0;
  // A fixed cpu_set_t holds 1024 processors, and the kernel refuses a set smaller than
  // its own: grow it until the kernel takes it.
  for (size_t processors = CPU_SETSIZE; processors <= (size_t{1} << 16); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(processors);
    const int result = ::sched_getaffinity(0, bytes, set);
    const int error = errno;
    if (result == 0) count = static_cast<unsigned>(CPU_COUNT_S(bytes, set));
    CPU_FREE(set);
    if (result == 0 || error != EINVAL) break;
  }
  if (count == 0) count = std::thread::hardware_concurrency();
  return std::max(1u, count);
}

}  // namespace qs
