// The helpers are counted from the processors the process may run on, not from the
// machine's: a process pinned to a few of them gets no more helpers than it can run.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/helper_threads.h"

namespace qs {
namespace {

// The processors this thread may run on now, in number order.
std::vector<int> allowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  }
  return allowed;
}

bool pinTo(const std::vector<int>& processors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : processors) CPU_SET(cpu, &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

TEST(HelperThreads, CountTheProcessorsThePinnedProcessMayUse) {
  const std::vector<int> allowed = allowedProcessors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(usableProcessors(), allowed.size());
  for (const size_t pinned : {size_t{1}, size_t{2}}) {
    if (pinned > allowed.size()) continue;
    ASSERT_TRUE(pinTo({allowed.begin(), allowed.begin() + static_cast<long>(pinned)}));
    EXPECT_EQ(usableProcessors(), pinned);
  }
  ASSERT_TRUE(pinTo(allowed));
}

// In a process of its own, so that the helpers are started under the pinning.
TEST(HelperThreadsDeathTest, NoHelpersForAProcessOnOneProcessor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<int> allowed = allowedProcessors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EXIT(
      {
        if (!pinTo({allowed.front()})) std::exit(2);
        std::exit(helperCount() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  if (allowed.size() < 3) return;
  EXPECT_EXIT(
      {
        if (!pinTo({allowed[0], allowed[1], allowed[2]})) std::exit(2);
        std::exit(helperCount() == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Under a process limit that leaves no room for a thread (ulimit -u, a sandbox's), the work
// is done all the same: by the helpers there are, or by the caller alone.
int workWithoutRoomForThreads() {
  const rlimit none{1, 1};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 2;
  // Root is not held to the limit: become a user who is.
  if (::geteuid() == 0 && (::setgid(60001) != 0 || ::setuid(60001) != 0)) return 3;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  const std::function<void()> work = [&] {
    while (next++ < 1000) ++done;
  };
  {
    const HelperCrew crew(work, helperCount());
    work();
  }
  return done == 1000 && helperCount() == 0 ? 0 : 1;
}

TEST(HelperThreadsDeathTest, ThreadsThatCannotBeMadeLeaveTheWorkToTheCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (allowedProcessors().size() < 2) GTEST_SKIP() << "no helpers on one processor anyway";
  // _Exit: the leak checker's own thread at exit could not be made either.
  EXPECT_EXIT(std::_Exit(workWithoutRoomForThreads()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qs
