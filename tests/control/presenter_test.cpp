// The window rules both faces apply, with no display: each answer a face acts on.

#include "control/presenter.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <stdexcept>

#include "control/buttons.h"
#include "form_harness.h"
#include "support/module_writer.h"
#include "support/unmapped_file_system.h"

namespace qs {
namespace {

// One pixel per unit, so that the cuts can be read off.
int monospace(size_t from, size_t to) {
  return static_cast<int>(to - from);
}

struct MirrorCase {
  const char* name;
  std::vector<int> shown;  // indices of the model's nodes, or -1 for one that went
  size_t nodes;
  std::vector<size_t> dropped;
  bool rebuild;
  size_t appendFrom;
};

TEST(Presenter, MirrorPlanKeepsTheItemsOfTheNodesThatStay) {
  ModuleTree tree;
  TreeNode* group = tree.add(nullptr, "Plugins");
  std::vector<TreeNode*> nodes;
  for (int i = 0; i < 4; ++i) nodes.push_back(tree.add(group, std::to_string(i)));
  TreeNode gone;
  const MirrorCase cases[] = {
      {"nothing shown", {}, 4, {}, false, 0},
      {"all shown", {0, 1, 2, 3}, 4, {}, false, 4},
      {"added at the end", {0, 1}, 4, {}, false, 2},
      {"one went in the middle", {0, -1, 1, 2, 3}, 4, {1}, false, 4},
      {"went and added", {-1, 0, -1}, 4, {0, 2}, false, 1},
      {"out of order", {1, 0}, 4, {}, true, 0},
  };
  for (const MirrorCase& c : cases) {
    std::vector<const TreeNode*> shown;
    for (int i : c.shown) shown.push_back(i < 0 ? &gone : nodes[static_cast<size_t>(i)]);
    const MirrorPlan plan = planMirror(shown, group->children);
    EXPECT_EQ(plan.dropped, c.dropped) << c.name;
    EXPECT_EQ(plan.rebuild, c.rebuild) << c.name;
    EXPECT_EQ(plan.appendFrom, c.appendFrom) << c.name;
  }
}

TEST(Presenter, ListsTakeTheirRowsInAtFullRefreshesAndEveryIntervalWhileLive) {
  ListRefresh refresh;
  EXPECT_TRUE(refresh.takeRows(Refresh::Live, 1000));  // the first
  EXPECT_FALSE(refresh.takeRows(Refresh::Live, 1000 + kLiveListInterval - 1));
  EXPECT_TRUE(refresh.takeRows(Refresh::Full, 1001));
  EXPECT_FALSE(refresh.takeRows(Refresh::Live, 1001 + kLiveListInterval - 1));
  EXPECT_TRUE(refresh.takeRows(Refresh::Live, 1001 + kLiveListInterval));

  // Too many rows to put in order wait for a full refresh.
  ReportList list({"Name"}, true);
  for (size_t i = 0; i <= kLiveOrderLimit; ++i) {
    list.addRow({list.own(std::to_string((i * 7919) % 100003))});
  }
  ASSERT_GT(list.rowsOutOfOrder(), kLiveOrderLimit);
  EXPECT_TRUE(rowsWait(Refresh::Live, list));
  EXPECT_FALSE(rowsWait(Refresh::Full, list));
  ReportList few({"Name"}, true);
  few.addRow({"b"});
  few.addRow({"a"});
  EXPECT_FALSE(rowsWait(Refresh::Live, few));

  // Between turns a list is taken in only when rows it shows are gone.
  EXPECT_TRUE(rowsGone(3, few));
  EXPECT_FALSE(rowsGone(2, few));
  EXPECT_FALSE(rowsGone(0, few));
  few.clear();
  EXPECT_TRUE(rowsGone(1, few));
  EXPECT_FALSE(rowsGone(0, few));
}

TEST(Presenter, PumpRunsOnceEveryIntervalCountedFromTheHandlersStart) {
  PumpThrottle pump;
  EXPECT_TRUE(pump.due(5));
  pump.pumped(5);
  EXPECT_FALSE(pump.due(5 + kPumpInterval - 1));
  EXPECT_TRUE(pump.due(5 + kPumpInterval));
  // Long after the last pump a handler starts: the window's loop has just run its events.
  pump.handlerStarts(1000);
  EXPECT_FALSE(pump.due(1000));
  EXPECT_FALSE(pump.due(1000 + kPumpInterval - 1));
  EXPECT_TRUE(pump.due(1000 + kPumpInterval));
}

TEST(Presenter, BarShowsTheModelInAnIntRangeAndMovesLiveByWholePixels) {
  StatusBar bar;
  bar.setProgressMax(0);
  EXPECT_EQ(shownProgress(bar).range, 1);  // empty, never busy
  EXPECT_EQ(shownProgress(bar).position, 0);
  const int64_t huge = int64_t{INT_MAX} * 3;
  bar.setProgressMax(huge);
  bar.setProgressPosition(huge / 2);
  const BarShown shown = shownProgress(bar);
  EXPECT_LE(shown.range, INT_MAX);
  EXPECT_NEAR(static_cast<double>(shown.position) / shown.range, 0.5, 1e-6);

  EXPECT_FALSE(barMoves(10, 10, 1000, 350, Refresh::Full));
  EXPECT_TRUE(barMoves(10, 11, 1000, 350, Refresh::Full));
  EXPECT_FALSE(barMoves(10, 11, 1000, 350, Refresh::Live));  // the same pixel
  EXPECT_TRUE(barMoves(10, 13, 1000, 350, Refresh::Live));
  EXPECT_TRUE(barMoves(-1, 0, 1000, 350, Refresh::Live));  // never shown yet
}

TEST(Presenter, ModuleProgressMovesForwardThroughTheReadAndTheWalk) {
  StatusBar bar;
  ModuleProgress progress(bar);
  std::vector<int64_t> seen;
  auto look = [&] { seen.push_back(bar.progressPosition()); };
  progress.readStarts(1000);
  EXPECT_EQ(bar.progressMax(), 1000);  // before any byte is read
  for (int64_t done = 100; done <= 1000; done += 100) {
    progress.read(done);
    look();
  }
  EXPECT_GT(seen.front(), 0);
  progress.walkStarts(1000);
  progress.walked(0);
  look();
  for (int64_t at = 50; at <= 1000; at += 50) {
    progress.walked(at);
    look();
  }
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1000);
  EXPECT_LT(seen[9], 1000);  // the read leaves room for the walk

  // A mapped module is never read piece by piece: its walk has the whole bar.
  bar.setProgressPosition(0);
  progress.walkStarts(400);
  EXPECT_EQ(bar.progressMax(), 400);
  progress.walked(100);
  EXPECT_EQ(bar.progressPosition(), 100);
  progress.walked(50);  // never back
  EXPECT_EQ(bar.progressPosition(), 100);
}

// A module read piece by piece, as on Windows: the bar has the module's size before the
// read and moves at the pumps while the bytes come in, never back.
test::UnmappedFileSystem unmappedFiles{std::nullopt};

class FormProgress : public test::FormFixture {
 protected:
  FormProgress() : test::FormFixture(unmappedFiles) {}
};

TEST_F(FormProgress, BarFollowsTheReadThenTheWalk) {
  const std::string module = test::unscriptedBooks(40000);
  ASSERT_GT(module.size(), 4 * kReadBlockBytes);
  const std::string path = h.dir.write("big.esp", module);
  addPlugin(path);
  struct Seen {
    int64_t max, position;
    bool named;  // the status bar names the module once it is read
  };
  std::vector<Seen> seen;
  toolkit.onPump = [&] {
    seen.push_back({form.mxStatusBar1.progressMax(), form.mxStatusBar1.progressPosition(),
                    !form.mxStatusBar1.text().empty()});
  };
  form.click(TBItem4);
  const auto size = static_cast<int64_t>(module.size());
  std::vector<int64_t> positions;
  int duringRead = 0;
  for (const Seen& s : seen) {
    EXPECT_EQ(s.max, size);
    positions.push_back(s.position);
    if (!s.named && s.position > 0) ++duringRead;
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Moving while the bytes came in, before the walk.
  EXPECT_GE(duringRead, 3);
}

TEST(Presenter, PopupOpensOnTheReleaseOfAPressMadeOnTheTree) {
  PopupGesture gesture;
  EXPECT_FALSE(gesture.released(true));  // pressed elsewhere
  gesture.pressed();
  EXPECT_TRUE(gesture.released(true));
  gesture.pressed();
  EXPECT_FALSE(gesture.released(false));  // let go outside
  EXPECT_FALSE(gesture.released(true));   // one release per press
}

TEST(Presenter, FocusGoesToTheListInSight) {
  test::FormHarness h;
  TForm1& form = h.make(systemFileSystem(), "");
  EXPECT_EQ(&focusedList(form), &form.lvdisplay);
  form.lvdisplay.setVisible(false);
  form.lvpatch.setVisible(true);
  EXPECT_EQ(&focusedList(form), &form.lvpatch);
}

TEST(Presenter, PathCutKeepsTheFileName) {
  struct Case {
    const char* path;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {"/m/a.esp", 8, "/m/a.esp"},
      {"/games/morrowind/data/a.esp", 16, "/games/.../a.esp"},
      {"C:\\Games\\Data Files\\x.esp", 13, "C:\\G...\\x.esp"},
      {"/m/nnnnnnnnnn.esp", 10, "...nnn.esp"},  // not even the name fits
      {"nnnnnnnnnn.esp", 10, "...nnn.esp"},
  };
  for (const Case& c : cases) {
    const std::string path = c.path;
    const PathCut cut = cutPath(path, c.width, 3, monospace);
    const std::string shown =
        cut.whole ? path : path.substr(0, cut.keep) + "..." + path.substr(cut.resume);
    EXPECT_EQ(shown, c.shown) << c.path;
    EXPECT_LE(static_cast<int>(shown.size()), std::max<int>(c.width, 0)) << c.path;
  }
  EXPECT_EQ(cutEnd(5, 5, 3, monospace), 5u);
  EXPECT_EQ(cutEnd(10, 8, 3, monospace), 5u);
  EXPECT_EQ(cutEnd(10, 2, 3, monospace), 0u);
}

TEST(Presenter, ToolbarTakesTheFirstFontInWhichTheWidestButtonFits) {
  const std::vector<FontChoice> choices = toolbarFontChoices(11, 8);
  ASSERT_EQ(choices.front().face, "");  // the window's own first
  EXPECT_EQ(choices.front().pixels, 11);
  EXPECT_EQ(choices.back().pixels, 8);
  // Widths by size; the first narrow face is missing.
  auto width = [](int wide, int narrow) {
    return [wide, narrow](const FontChoice& c) -> std::optional<int> {
      if (c.face == "Liberation Sans Narrow") return std::nullopt;
      return (c.face.empty() ? wide : narrow) * c.pixels;
    };
  };
  ToolbarFit fit = fitToolbar(choices, 100, width(9, 8));
  EXPECT_EQ(choices[fit.choice].face, "");
  EXPECT_EQ(fit.buttonWidth, 99);
  fit = fitToolbar(choices, 90, width(9, 9));
  EXPECT_EQ(choices[fit.choice].face, "Arial Narrow");
  EXPECT_EQ(choices[fit.choice].pixels, 10);
  EXPECT_EQ(fit.buttonWidth, 90);
  // None fits: the last the system has, at the slot, the captions cut.
  fit = fitToolbar(choices, 10, width(9, 9));
  EXPECT_EQ(choices[fit.choice].face, "DejaVu Sans Condensed");
  EXPECT_EQ(choices[fit.choice].pixels, 8);
  EXPECT_EQ(fit.buttonWidth, 10);
  fit = fitToolbar(choices, 10, [](const FontChoice& c) -> std::optional<int> {
    if (!c.face.empty()) return std::nullopt;
    return 50;
  });
  EXPECT_EQ(fit.choice, 0u);
}

TEST(Presenter, BoundaryTellsTheToolkitAndShowsAFailureAfterTheRefresh) {
  struct StartingToolkit : test::ScriptedToolkit {
    std::vector<std::string>* order = nullptr;
    void handlerStarts() override { order->push_back("start"); }
  } toolkit;
  std::vector<std::string> order;
  toolkit.order = &order;
  toolkit.onBox = [&](const test::Box& box) { order.push_back("box " + box.text); };
  auto after = [&] { order.push_back("refresh"); };
  EXPECT_TRUE(runGuarded(
      toolkit, [] { throw std::runtime_error("cannot read x.esp"); }, after));
  EXPECT_TRUE(runGuarded(
      toolkit, [] { throw 42; }, after));
  EXPECT_TRUE(runGuarded(
      toolkit, [] {}, after));
  EXPECT_EQ(order, (std::vector<std::string>{
                       "start", "refresh", "box cannot read x.esp", "refresh", "start", "refresh",
                       "box " + std::string(kUnknownFailure), "refresh", "start", "refresh"}));
  EXPECT_FALSE(runGuarded(
      toolkit, [] {}, [] { throw std::runtime_error("no refresh"); }));
}

TEST(Presenter, EachCommandHasItsOwnKeyAndTheTooltipsKeepTheCaptions) {
  std::set<std::string> keys;
  for (const Shortcut& shortcut : kButtonShortcuts) keys.insert(shortcutText(shortcut));
  EXPECT_EQ(keys.size(), size_t{kButtonCount});
  EXPECT_EQ(shortcutText(kButtonShortcuts[TBItem2]), "Ctrl+Shift+O");
  EXPECT_EQ(shortcutText(kButtonShortcuts[TBItem4]), "F5");
  EXPECT_EQ(buttonTooltip(TBItem1, true), "Open File(s)");
  EXPECT_EQ(buttonTooltip(TBItem5, true), "Patch Modules ");
  EXPECT_EQ(buttonTooltip(TBItem3, true), "");
  EXPECT_EQ(buttonTooltip(TBItem1, false), "");
}

TEST(Presenter, CloseDuringARunWaitsForItsEnd) {
  test::FormHarness h;
  TForm1& form = h.make(systemFileSystem(), "");
  EXPECT_TRUE(form.closeQuery());
  EXPECT_FALSE(form.closeDue());
}

}  // namespace
}  // namespace qs
