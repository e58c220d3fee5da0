/*
 * Forwards locking and signalling to the platform's primitives; waitOnce releases the lock and
 * sleeps as one step, so a notification cannot slip in between.
 */
#include "platform/wait_lock.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qs {

#ifdef _WIN32

// The casts below treat a plain pointer member as the system type, which needs equal sizes.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {
SRWLOCK* srw(void*& state) {
  return reinterpret_cast<SRWLOCK*>(&state);
}
CONDITION_VARIABLE* condition(void*& state) {
  return reinterpret_cast<CONDITION_VARIABLE*>(&state);
}
}  // namespace

void WaitLock::lock() {
  AcquireSRWLockExclusive(srw(state_));
}

void WaitLock::unlock() {
  ReleaseSRWLockExclusive(srw(state_));
}

void WaitSignal::waitOnce(WaitLock& lock) {
  SleepConditionVariableSRW(condition(state_), srw(lock.state_), INFINITE, 0);
}

void WaitSignal::notifyAll() {
  WakeAllConditionVariable(condition(state_));
}

#else

void WaitLock::lock() {
  mutex_.lock();
}

void WaitLock::unlock() {
  mutex_.unlock();
}

void WaitSignal::waitOnce(WaitLock& lock) {
  // The caller already holds the mutex, so locking it again here would be undefined.
  std::unique_lock held(lock.mutex_, std::adopt_lock);
  signal_.wait(held);
  // Keeps the destructor from unlocking what the caller still holds.
  held.release();
}

void WaitSignal::notifyAll() {
  signal_.notify_all();
}

#endif

}  // namespace qs
