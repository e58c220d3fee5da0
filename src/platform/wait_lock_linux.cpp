/*
 * Forwards the lock and the signal to the standard library's mutex and condition variable.
 */
#include "platform/wait_lock.h"

namespace qs {

void WaitLock::lock() {
  mutex_.lock();
}

void WaitLock::unlock() {
  mutex_.unlock();
}

void WaitSignal::waitOnce(WaitLock& lock) {
  // Adopts the mutex the caller already holds; release() below leaves it locked for the caller.
  std::unique_lock held(lock.mutex_, std::adopt_lock);
  signal_.wait(held);
  held.release();
}

void WaitSignal::notifyAll() {
  signal_.notify_all();
}

}  // namespace qs
