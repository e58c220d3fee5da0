#pragma once
// Items of work, numbered from 0, that helper threads make in number order as they claim
// them while the calling thread takes them in number order. The caller makes an item itself
// when nobody has claimed it yet, or when a helper could not (out of memory, say), so the
// work gets done however many helpers join, none included.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/helper_threads.h"
#include "platform/wait_lock.h"

namespace qs {

class InOrderWork {
 public:
  // Offers the items to the helpers at once. `make` must be safe to call for different
  // items at the same time; it is told whether it runs on the thread that awaits the
  // items, which may do there what only that thread may (let a window's events run).
  InOrderWork(size_t count, std::function<void(size_t item, bool onCaller)> make);
  // Stops further claims and waits for the items that helpers are making.
  ~InOrderWork();
  InOrderWork(const InOrderWork&) = delete;
  InOrderWork& operator=(const InOrderWork&) = delete;

  // Returns once `item` is made; what `make` throws on this thread passes on.
  void await(size_t item);
  // The items below `item` are not needed: those nobody has claimed are never made.
  void passTo(size_t item);

 private:
  enum State : uint32_t { kPending, kClaimed, kMade, kGivenBack };
  void help();
  bool claim(size_t item);
  bool makeNext(bool onCaller);
  void settle(std::atomic<uint32_t>& state, State now);

  const size_t count_;
  const std::function<void(size_t, bool)> make_;
  std::unique_ptr<std::atomic<uint32_t>[]> states_;
  std::atomic<size_t> next_{0};  // where the search for an unclaimed item goes on
  std::atomic<bool> over_{false};
  // For the caller's waits; std::atomic's own wait loses wake-ups on some platforms.
  WaitLock waitLock_;
  WaitSignal settled_;
  const std::function<void()> help_;
  std::optional<HelperCrew> crew_;
};

}  // namespace qs
