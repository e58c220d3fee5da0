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

int currentProcessor() {
  return ::sched_getcpu();
}

void leaveProcessor(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) return;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  if (!CPU_ISSET(processor, &allowed) || CPU_COUNT(&allowed) < 2) return;
  cpu_set_t elsewhere = allowed;
  CPU_CLR(processor, &elsewhere);
  // Each change takes effect at once: the thread is moved before the call returns.
  if (::sched_setaffinity(0, sizeof elsewhere, &elsewhere) != 0) return;
  ::sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace qs
