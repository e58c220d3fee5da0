/*
 * Runs the lock and the signal on the system's slim types, which live in the void* fields
 * themselves.
 */
#include <windows.h>

#include "platform/wait_lock.h"

namespace qs {

// The casts below treat a pointer field as the system type, so the sizes must match.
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
  // The flag 0 says the lock is held exclusively, as lock() takes it.
  SleepConditionVariableSRW(condition(state_), srw(lock.state_), INFINITE, 0);
}

void WaitSignal::notifyAll() {
  WakeAllConditionVariable(condition(state_));
}

}  // namespace qs
