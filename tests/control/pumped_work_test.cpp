// Work beside the pump, with no display: the window's thread lets events run while the work
// holds its own thread, answers the work's calls, and gets back its result or its failure.

#include "control/pumped_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "form_harness.h"
#include "support/memory_file_system.h"
#include "support/module_writer.h"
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

// Files held in memory whose opened files also map, into bytes whose release says where it ran
// and waits until the window has pumped meanwhile.
class MappingFileSystem final : public MemoryFileSystem {
 public:
  std::atomic<int> pumps{0};
  std::atomic<int> released{0};
  std::atomic<int> releasedWhilePumping{0};
  std::thread::id window = std::this_thread::get_id();

  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    return std::make_unique<Mapped>(*this, MemoryFileSystem::openRead(path));
  }

 private:
  class Mapped final : public InputFile {
   public:
    Mapped(MappingFileSystem& files, std::unique_ptr<InputFile> inner)
        : files_(files), inner_(std::move(inner)) {}
    uint64_t size() const override { return inner_->size(); }
    void readAt(uint64_t offset, char* destination, size_t count) override {
      inner_->readAt(offset, destination, count);
    }
    SharedBytes map() override {
      auto bytes = std::make_shared<std::string>(size(), '\0');
      readAt(0, bytes->data(), bytes->size());
      MappingFileSystem& files = files_;
      return {new std::string_view(*bytes), [&files, bytes](const std::string_view* view) {
                delete view;
                ++files.released;
                if (std::this_thread::get_id() != files.window &&
                    waitForPumps(files.pumps, files.pumps.load() + 2)) {
                  ++files.releasedWhilePumping;
                }
              }};
    }

   private:
    MappingFileSystem& files_;
    std::unique_ptr<InputFile> inner_;
  };
};

// The module indexed before goes when the next walk lets go of its tables: a large one beside
// the pump, a small one at once.
TEST(PumpedWork, TheModuleIndexedBeforeGoesBesideThePumpWhenLarge) {
  struct Case {
    const char* name;
    int books;
    int besideThePump;
  };
  const std::string large = unscriptedBooks(static_cast<int>(kLetGoBesidePump / 100));
  ASSERT_GE(large.size(), kLetGoBesidePump);
  for (const Case& c : {Case{"large", 0, 1}, Case{"small", 2000, 0}}) {
    SCOPED_TRACE(c.name);
    MappingFileSystem files;
    FormHarness h;
    TForm1& form = h.make(files, std::string());
    form.buildFixedNodes();
    files.put("/d/a.esp", c.books == 0 ? large : unscriptedBooks(c.books));
    files.put("/d/b.esp", unscriptedBooks(10));
    form.TreeView1.add(form.PluginsNode, "/d/a.esp");
    form.TreeView1.add(form.PluginsNode, "/d/b.esp");
    h.toolkit.onPump = [&] { ++files.pumps; };
    form.click(TBItem4);
    EXPECT_EQ(files.released.load(), 1) << "a.esp's bytes are still held";
    EXPECT_EQ(files.releasedWhilePumping.load(), c.besideThePump);
    EXPECT_EQ(form.lvpatch.rowCount(), 2u);
  }
}

}  // namespace
}  // namespace qs::test
