#pragma once
// A lock, and a signal that threads wait on while they hold it. On Windows both are the
// system's slim lock and condition variable: the threads library's own mutex and condition
// variable there wait and wake through kernel objects, which made helpers join a walk
// milliseconds late. Elsewhere they are the standard library's.

#include <mutex>

#ifndef _WIN32
#include <condition_variable>
#endif

namespace qs {

class WaitLock {
 public:
  WaitLock() = default;
  WaitLock(const WaitLock&) = delete;
  WaitLock& operator=(const WaitLock&) = delete;
  void lock();
  void unlock();

 private:
  friend class WaitSignal;
#ifdef _WIN32
  void* state_ = nullptr;  // an SRWLOCK, which is one pointer and starts as null
#else
  std::mutex mutex_;
#endif
};

class WaitSignal {
 public:
  WaitSignal() = default;
  WaitSignal(const WaitSignal&) = delete;
  WaitSignal& operator=(const WaitSignal&) = delete;

  // Waits until `ready()` holds; `held` is locked on the way in and out.
  template <typename Ready>
  void wait(std::unique_lock<WaitLock>& held, Ready ready) {
    while (!ready()) waitOnce(*held.mutex());
  }
  void notifyAll();

 private:
  // Lets `lock` go, sleeps until woken (or spuriously), and takes it again.
  void waitOnce(WaitLock& lock);
#ifdef _WIN32
  void* state_ = nullptr;  // a CONDITION_VARIABLE, likewise
#else
  std::condition_variable signal_;
#endif
};

}  // namespace qs
