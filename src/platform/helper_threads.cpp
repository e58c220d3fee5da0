#include "platform/helper_threads.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wait_lock.h"

namespace qs {

namespace {

// Beyond this the walks gain little: they wait on memory more than on the cores.
constexpr unsigned kMostHelpers = 7;

class Helpers {
 public:
  Helpers() {
    const unsigned usable = usableProcessors();
    const unsigned count = std::min(kMostHelpers, usable - 1);
    try {
      threads_.reserve(count);
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    } catch (const std::exception&) {
      // No more threads to be had (a low process limit, a sandbox): the work goes on with
      // those started, or with the caller alone.
    }
  }

  unsigned count() const { return static_cast<unsigned>(threads_.size()); }

  bool offer(const std::function<void()>& work, unsigned wanted) {
    const std::lock_guard lock(mutex_);
    if (work_ != nullptr) return false;  // one piece of work at a time; the next goes alone
    work_ = &work;
    seats_ = std::min(wanted, count());
    ++generation_;
    wake_.notifyAll();
    return true;
  }

  void withdraw() {
    std::unique_lock lock(mutex_);
    seats_ = 0;
    idle_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
  }

 private:
  void serve() {
    uint64_t served = 0;  // each helper calls a piece of work once
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return seats_ > 0 && generation_ != served; });
      served = generation_;
      --seats_;
      ++running_;
      const std::function<void()>* work = work_;
      lock.unlock();
      (*work)();
      lock.lock();
      if (--running_ == 0) idle_.notifyAll();
    }
  }

  WaitLock mutex_;
  WaitSignal wake_;
  WaitSignal idle_;
  const std::function<void()>* work_ = nullptr;
  unsigned seats_ = 0;
  unsigned running_ = 0;
  uint64_t generation_ = 0;
  std::vector<std::thread> threads_;
};

Helpers& helpers() {
  // Never destroyed: the threads wait for work until the process ends, and nothing torn
  // down at exit can be left waiting for them.
  static Helpers* const shared = new Helpers;
  return *shared;
}

}  // namespace

unsigned usableProcessors() {
  unsigned count = 0;
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    count = static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process)));
  }
#else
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
#endif
  if (count == 0) count = std::thread::hardware_concurrency();
  return std::max(1u, count);
}

unsigned helperCount() {
  return helpers().count();
}

HelperCrew::HelperCrew(const std::function<void()>& work, unsigned wanted) {
  if (wanted > 0 && helperCount() > 0) offered_ = helpers().offer(work, wanted);
}

HelperCrew::~HelperCrew() {
  if (offered_) helpers().withdraw();
}

}  // namespace qs
