#include "module/in_order_work.h"

#include <mutex>

namespace qs {

InOrderWork::InOrderWork(size_t count, std::function<void(size_t, bool)> make)
    : count_(count),
      make_(std::move(make)),
      states_(std::make_unique<std::atomic<uint32_t>[]>(count)),
      help_([this] { help(); }) {
  if (count_ > 1) crew_.emplace(help_, helperCount());
}

InOrderWork::~InOrderWork() {
  over_.store(true);
  crew_.reset();
}

void InOrderWork::help() {
  while (makeNext(false)) {
  }
}

bool InOrderWork::claim(size_t item) {
  uint32_t expected = kPending;
  return states_[item].compare_exchange_strong(expected, kClaimed);
}

bool InOrderWork::makeNext(bool onCaller) {
  for (;;) {
    if (over_.load()) return false;
    const size_t item = next_++;
    if (item >= count_) return false;
    if (!claim(item)) continue;  // the caller took it, or it was passed
    std::atomic<uint32_t>& state = states_[item];
    if (onCaller) {
      make_(item, true);
      settle(state, kMade);
      return true;
    }
    try {
      make_(item, false);
      settle(state, kMade);
    } catch (...) {
      // The caller makes it again, and meets the failure itself.
      settle(state, kGivenBack);
    }
    return true;
  }
}

void InOrderWork::settle(std::atomic<uint32_t>& state, State now) {
  {
    // Under the lock, so that a caller about to wait sees it or is woken.
    const std::lock_guard lock(waitLock_);
    state.store(now);
  }
  settled_.notifyAll();
}

void InOrderWork::await(size_t item) {
  std::atomic<uint32_t>& state = states_[item];
  for (;;) {
    const uint32_t now = state.load();
    if (now == kMade) return;
    if (now == kGivenBack || (now == kPending && claim(item))) {
      make_(item, true);
      state.store(kMade);
      return;
    }
    // Its maker is at it: meanwhile make the next item nobody has claimed; with none
    // left, wait.
    if (!makeNext(true)) {
      std::unique_lock lock(waitLock_);
      settled_.wait(lock, [&] {
        const uint32_t later = state.load();
        return later == kMade || later == kGivenBack;
      });
    }
  }
}

void InOrderWork::passTo(size_t item) {
  for (size_t passed = next_.load(); passed < item;) {
    if (next_.compare_exchange_weak(passed, item)) break;
  }
}

}  // namespace qs
