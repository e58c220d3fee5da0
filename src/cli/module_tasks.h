#pragma once
// Modules worked on by threads of their own while the calling thread takes them in list
// order, each as soon as it and every one before it are done: the lines come in the list's
// order, byte for byte as one at a time. A task may leave its module to the caller (a large
// one, which the caller walks alone with all the helpers), so no two large modules' tables
// are in memory at once.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/wait_lock.h"

namespace qs::cli {

class ModuleTasks {
 public:
  // `make(item, slot)` on up to `threads` threads; `slot` (below `threads`) is the thread's
  // own, for state that the tasks of one thread share. With no thread started (none could
  // be had) every item is left to the caller: await says so.
  ModuleTasks(size_t count, unsigned threads, std::function<void(size_t item, unsigned slot)> make);
  // Stops further tasks and waits for those under way.
  ~ModuleTasks();
  ModuleTasks(const ModuleTasks&) = delete;
  ModuleTasks& operator=(const ModuleTasks&) = delete;

  // Waits until `item` is done; false when no task took it, so the caller must. What its
  // task threw is thrown here.
  bool await(size_t item);

 private:
  void serve(unsigned slot);

  const size_t count_;
  const std::function<void(size_t, unsigned)> make_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::vector<std::exception_ptr> failures_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> over_{false};
  WaitLock lock_;
  WaitSignal settled_;
  std::vector<std::thread> threads_;
};

// How many threads to scan `count` modules with: none (one at a time) below two modules or
// two usable processors.
unsigned scanThreads(size_t count);
// How many to patch `count` modules with: each mostly waits for its flushes, so more than
// the processors pays.
unsigned patchThreads(size_t count);

}  // namespace qs::cli
