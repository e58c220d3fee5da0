#include "cli/shared_flushes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "support/memory_file_system.h"

namespace qs {
namespace {

// Each flush notes how many replaces were done when it began; a flush may fail on demand.
class WatchedFlushes final : public test::MemoryFileSystem {
 public:
  std::atomic<uint64_t> replaces{0};
  std::atomic<uint64_t> flushes{0};
  std::atomic<bool> failing{false};
  std::atomic<bool> inside{false};

  std::vector<uint64_t> ended() {
    const std::lock_guard held(lock_);
    return begunAfter_;
  }

  void flushFolder(const std::string& /*folder*/) override {
    // Two flushes of one folder never run at once.
    EXPECT_FALSE(inside.exchange(true));
    const uint64_t before = replaces.load();
    for (int spin = 0; spin < 200; ++spin) std::this_thread::yield();
    ++flushes;
    {
      const std::lock_guard held(lock_);
      begunAfter_.push_back(before);
    }
    inside.store(false);
    if (failing.load()) throw FileError("/mods", "Input/output error");
  }

 private:
  std::mutex lock_;
  std::vector<uint64_t> begunAfter_;  // per flush, in the order they end: the replaces before
};

// Whatever the interleaving, each ask returns only after a flush that began once its
// replace was done, and the flushes are shared.
TEST(SharedFolderFlushes, EachAskIsAnsweredByAFlushBegunAfterIt) {
  WatchedFlushes disk;
  cli::SharedFolderFlushes shared(disk);
  constexpr int kThreads = 12;
  constexpr int kRounds = 100;
  std::atomic<int> unanswered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        const uint64_t mine = ++disk.replaces;
        shared.flushFolder("/mods");
        bool answered = false;
        for (const uint64_t before : disk.ended()) {
          answered = answered || before >= mine;
        }
        if (!answered) ++unanswered;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_LE(disk.flushes.load(), uint64_t{kThreads * kRounds});
}

TEST(SharedFolderFlushes, AFailedFlushFailsEveryAskItAnswered) {
  WatchedFlushes disk;
  cli::SharedFolderFlushes shared(disk);
  disk.failing = true;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      try {
        shared.flushFolder("/mods");
      } catch (const FileError& error) {
        if (std::string(error.what()).find("Input/output error") != std::string::npos) ++failed;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 8);
  // Once the disk is well again, so are the flushes.
  disk.failing = false;
  EXPECT_NO_THROW(shared.flushFolder("/mods"));
}

}  // namespace
}  // namespace qs
