// Waits that must see every change made under the lock: a wake-up lost, or a wait that
// does not take the lock back, hangs or races here.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/wait_lock.h"

namespace qs {
namespace {

TEST(WaitLock, TurnsPassBackAndForthAndEveryWaiterWakes) {
  WaitLock lock;
  WaitSignal turned;
  int turn = 0;  // even: the first thread's, odd: the second's
  constexpr int kTurns = 20000;
  std::thread second([&] {
    for (int k = 1; k < kTurns; k += 2) {
      std::unique_lock held(lock);
      turned.wait(held, [&] { return turn == k; });
      ++turn;
      turned.notifyAll();
    }
  });
  for (int k = 0; k < kTurns; k += 2) {
    std::unique_lock held(lock);
    turned.wait(held, [&] { return turn == k; });
    ++turn;
    turned.notifyAll();
  }
  second.join();
  EXPECT_EQ(turn, kTurns);

  bool open = false;
  int woken = 0;
  std::vector<std::thread> waiters;
  for (int w = 0; w < 6; ++w) {
    waiters.emplace_back([&] {
      std::unique_lock held(lock);
      turned.wait(held, [&] { return open; });
      ++woken;  // under the lock again
    });
  }
  {
    const std::lock_guard held(lock);
    open = true;
  }
  turned.notifyAll();
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 6);
}

}  // namespace
}  // namespace qs
