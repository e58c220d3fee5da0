// Work beside the pump, with no display: the window's thread lets events run while the work
// holds its own thread, answers the work's calls, and gets back its result or its failure.

#include "control/pumped_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/scripted_toolkit.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Waits until `pumps` has reached `count`, for long enough that only work that never lets the
// window pump gives up; false then.
bool waitForPumps(const std::atomic<int>& pumps, int count) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (pumps.load() < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(PumpedWork, TheWindowPumpsWhileTheWorkRunsAndGetsItsResult) {
  ScriptedToolkit toolkit;
  std::atomic<int> pumps{0};
  toolkit.onPump = [&] { ++pumps; };
  bool eventRan = false;
  toolkit.post([&] { eventRan = true; });
  const std::string result = besidePump(
      toolkit, [&](WindowCalls&) { return waitForPumps(pumps, 3) ? "done" : "stalled"; });
  EXPECT_EQ(result, "done");
  EXPECT_TRUE(eventRan) << "an event posted before the work did not run during it";
}

TEST(PumpedWork, CallsRunOnTheWindowsThreadAndAnswerTheWork) {
  ScriptedToolkit toolkit;
  toolkit.answers = {Answer::Yes};
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id boxShownOn;
  toolkit.onBox = [&](const Box&) { boxShownOn = std::this_thread::get_id(); };
  std::thread::id workRanOn;
  const Answer answer = besidePump(toolkit, [&](WindowCalls& calls) {
    workRanOn = std::this_thread::get_id();
    return calls.call([&] { return toolkit.confirm("Sure?"); });
  });
  EXPECT_EQ(answer, Answer::Yes);
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Confirm, "Sure?"}}));
  EXPECT_EQ(boxShownOn, window);
  EXPECT_NE(workRanOn, window);
}

TEST(PumpedWork, FailuresComeBackWhereTheyCanBeHandled) {
  ScriptedToolkit toolkit;
  // The work's own failure reaches the window's thread.
  try {
    besidePump(toolkit, [](WindowCalls&) -> int { throw std::runtime_error("disk gone"); });
    ADD_FAILURE() << "the work's failure was lost";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "disk gone");
  }
  // A call's failure reaches the work, which may go on.
  const std::string said = besidePump(toolkit, [](WindowCalls& calls) -> std::string {
    try {
      calls.call([] { throw std::runtime_error("box failed"); });
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "no failure";
  });
  EXPECT_EQ(said, "box failed");
  // A pump that fails ends nothing: the work finishes, then the failure is thrown.
  bool finished = false;
  std::atomic<int> pumps{0};
  toolkit.onPump = [&] {
    ++pumps;
    throw std::runtime_error("pump failed");
  };
  try {
    runBesidePump(toolkit, [&](WindowCalls&) { finished = waitForPumps(pumps, 1); });
    ADD_FAILURE() << "the pump's failure was lost";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "pump failed");
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace qs::test
