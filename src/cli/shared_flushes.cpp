#include "cli/shared_flushes.h"

#include <mutex>

namespace qs::cli {

SharedFolderFlushes::Folder& SharedFolderFlushes::folderOf(const std::string& folder) {
  const std::lock_guard held(lock_);
  std::unique_ptr<Folder>& slot = folders_[folder];
  if (!slot) slot = std::make_unique<Folder>();
  return *slot;
}

void SharedFolderFlushes::flushFolder(const std::string& folder) {
  Folder& state = folderOf(folder);
  std::unique_lock held(state.lock);
  // The caller's replace is done: any flush that begins from now on makes it durable.
  const uint64_t ticket = ++state.asked;
  while (state.done < ticket) {
    if (state.running) {
      // The flush under way may have begun before the replace: wait for the next one.
      state.settled.wait(held, [&] { return !state.running || state.done >= ticket; });
      continue;
    }
    state.running = true;
    const uint64_t after = state.done;
    const uint64_t upTo = state.asked;
    held.unlock();
    std::exception_ptr failure;
    try {
      files_.flushFolder(folder);
    } catch (...) {
      failure = std::current_exception();
    }
    held.lock();
    state.running = false;
    state.done = upTo;
    if (failure) state.failures.emplace_back(after, upTo, failure);
    state.settled.notifyAll();
  }
  for (const auto& [after, upTo, failure] : state.failures) {
    if (ticket > after && ticket <= upTo) std::rethrow_exception(failure);
  }
}

}  // namespace qs::cli
