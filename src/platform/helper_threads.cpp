#include "platform/helper_threads.h"

#include <algorithm>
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
      const int maker = currentProcessor();
      for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([this, maker] {
          leaveProcessor(maker);
          serve();
        });
      }
    } catch (const std::exception&) {
      // No more threads to be had (a low process limit, a sandbox): the work goes on with
      // those started, or with the caller alone.
    }
    // Work offered before a helper waits would find it still on its way (leaveProcessor).
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_ == threads_.size(); });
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
    ++waiting_;
    idle_.notifyAll();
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
  size_t waiting_ = 0;  // helpers that have begun to wait for work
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
