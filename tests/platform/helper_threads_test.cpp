// The helpers are counted from the processors the process may run on, not from the
// machine's: a process pinned to a few of them gets no more helpers than it can run.
#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

}  // namespace
}  // namespace qs
