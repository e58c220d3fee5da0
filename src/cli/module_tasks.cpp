#include "cli/module_tasks.h"

#include <algorithm>
#include <mutex>

#include "platform/helper_threads.h"

namespace qs::cli {

namespace {

// Beyond this the scan's tasks wait on memory and on the listing more than on the cores.
constexpr unsigned kMostScanThreads = 8;
// Patches under way at once: each mostly waits for its flushes, and the disk takes many
// flushes at once; 16 small modules (below 4 MiB each) bound what they hold.
constexpr unsigned kMostPatchThreads = 16;

}  // namespace

ModuleTasks::ModuleTasks(size_t count, unsigned threads, std::function<void(size_t, unsigned)> make)
    : count_(count),
      make_(std::move(make)),
      done_(std::make_unique<std::atomic<bool>[]>(count)),
      failures_(count) {
  try {
    threads_.reserve(threads);
    for (unsigned slot = 0; slot < threads; ++slot) {
      threads_.emplace_back([this, slot] { serve(slot); });
    }
  } catch (const std::exception&) {
    // No more threads to be had: those started go on, and with none the caller does all.
  }
}

ModuleTasks::~ModuleTasks() {
  over_.store(true);
  for (std::thread& thread : threads_) thread.join();
}

void ModuleTasks::serve(unsigned slot) {
  for (;;) {
    if (over_.load()) return;
    const size_t item = next_++;
    if (item >= count_) return;
    try {
      make_(item, slot);
    } catch (...) {
      failures_[item] = std::current_exception();
    }
    {
      // Under the lock, so that a caller about to wait sees it or is woken.
      const std::lock_guard lock(lock_);
      done_[item].store(true);
    }
    settled_.notifyAll();
  }
}

bool ModuleTasks::await(size_t item) {
  if (threads_.empty()) return false;
  {
    std::unique_lock lock(lock_);
    settled_.wait(lock, [&] { return done_[item].load(); });
  }
  if (failures_[item]) std::rethrow_exception(failures_[item]);
  return true;
}

unsigned scanThreads(size_t count) {
  const unsigned usable = usableProcessors();
  if (count < 2 || usable < 2) return 0;
  return static_cast<unsigned>(std::min<size_t>({count, usable, kMostScanThreads}));
}

unsigned patchThreads(size_t count) {
  if (count < 2) return 0;
  return static_cast<unsigned>(std::min<size_t>(count, kMostPatchThreads));
}

}  // namespace qs::cli
