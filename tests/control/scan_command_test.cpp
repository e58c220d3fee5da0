// "Scan Modules": the walk over the tree, the pruning of modules that need nothing, the
// result messages, and what a close, a popup command or an unhandled failure does to a run.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "form_harness.h"

namespace qs::test {
namespace {

constexpr std::string_view kNeedPatchMessage =
    " module(s) which need patched.\r\r"
    "Click the \"Patch Modules\" button if you want to patch these modules.";
constexpr std::string_view kCongratulations =
    "Congratulations.\r\rThere are no modules which need patched.\r\r"
    "Your modules are fully compatible with Quillspin.";

class ScanCommand : public ::testing::Test {
 protected:
  void SetUp() override { h.start(); }
  TForm1& form() { return *h.form; }
  std::vector<std::string> patchRows() { return test::patchRows(form().lvpatch); }
  FormHarness h;
};

TEST_F(ScanCommand, TwoNeedPatchOneDoesNotIsReportedAndPruned) {
  const std::string yes1 = h.module("b_yes.esp", true);
  const std::string no = h.module("a_no.esp", false);
  const std::string yes2 = h.module("c_yes.ess", true);
  h.openFiles({yes1, no, yes2});
  form().click(TBItem4);

  EXPECT_EQ(h.toolkit.texts(BoxKind::Information),
            std::vector<std::string>{"You have 2" + std::string(kNeedPatchMessage)});
  EXPECT_EQ(childTexts(form().PluginsNode), std::vector<std::string>{yes1});
  EXPECT_EQ(childTexts(form().SavesNode), std::vector<std::string>{yes2});
  // lvpatch is sorted by path, not by the order of the scan.
  EXPECT_EQ(patchRows(), (std::vector<std::string>{no + "|No", yes1 + "|Yes", yes2 + "|Yes"}));
  EXPECT_TRUE(form().lvpatch.visible());
  EXPECT_FALSE(form().lvdisplay.visible());
  EXPECT_EQ(form().mxStatusBar1.text(), "");
  EXPECT_EQ(buttonPattern(form().buttons), "+++++");
}

TEST_F(ScanCommand, NothingNeedsPatchEmptiesTheTreeAndCongratulates) {
  h.openFiles({h.module("a.esp", false), h.module("b.ess", false)});
  form().click(TBItem4);
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information),
            std::vector<std::string>{std::string(kCongratulations)});
  EXPECT_EQ(form().TreeView1.count(), 3);
  EXPECT_EQ(buttonPattern(form().buttons), "+++00");
}

TEST_F(ScanCommand, OnlyTheFixedNodesShowsNothingAndChangesNoButton) {
  h.openFiles({h.dir.write("readme.txt", "")});  // turns "Scan Modules" on, adds nothing
  form().lvpatch.addRow({"/x.esp", "Yes"});
  form().click(TBItem4);
  EXPECT_TRUE(h.toolkit.boxes.empty());
  EXPECT_EQ(form().lvpatch.rowCount(), 0u);
  EXPECT_EQ(form().ScanIndex, 0);
  EXPECT_EQ(buttonPattern(form().buttons), "++++0");
}

// "Saves" at index 2 is passed over by its text; ScanIndex keeps the last index.
TEST_F(ScanCommand, SavedGamesOnlyAreAllScanned) {
  const std::string a = h.module("a.ess", true);
  const std::string b = h.module("b.ess", false);
  h.openFiles({a, b});
  form().click(TBItem4);
  EXPECT_EQ(patchRows(), (std::vector<std::string>{a + "|Yes", b + "|No"}));
  EXPECT_EQ(form().ScanIndex, 4);
  EXPECT_EQ(childTexts(form().SavesNode), std::vector<std::string>{a});
}

// Each "No" row's path prunes every node that reads so exactly, a module listed twice
// included; a path that differs only in case is another module and stays.
TEST_F(ScanCommand, PruningMatchesThePathExactly) {
#ifdef _WIN32
  GTEST_SKIP() << "needs two files whose names differ only in case";
#endif
  h.dir.write("Morrowind.ini",
              "[Game Files]\r\nGameFile0=no.esp\r\nGameFile1=NO.ESP\r\nGameFile2=no.esp\r\n");
  std::filesystem::create_directories(h.dir.path() / "Data Files");
  const std::string no = h.module("Data Files/no.esp", false);
  const std::string upper = h.module("Data Files/NO.ESP", true);
  form().TBItem3Click();
  ASSERT_EQ(childTexts(form().PluginsNode), (std::vector<std::string>{no, upper, no}));
  form().click(TBItem4);
  EXPECT_EQ(childTexts(form().PluginsNode), std::vector<std::string>{upper});
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information),
            std::vector<std::string>{"You have 1" + std::string(kNeedPatchMessage)});
}

TEST_F(ScanCommand, AModuleThatCannotBeOpenedStaysAndIsNotCounted) {
  const std::string missing = h.install() + "/missing.esp";
  const std::string yes = h.module("yes.esp", true);
  h.openFiles({missing, yes});
  form().click(TBItem4);
  EXPECT_EQ(h.toolkit.texts(BoxKind::Plain),
            std::vector<std::string>{"Error when loading module..\r\r" + missing});
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information),
            std::vector<std::string>{"You have 1" + std::string(kNeedPatchMessage)});
  EXPECT_EQ(childTexts(form().PluginsNode), (std::vector<std::string>{missing, yes}));
}

TEST_F(ScanCommand, ANewScanRebuildsThePatchList) {
  const std::string yes = h.module("yes.esp", true);
  h.openFiles({yes});
  form().click(TBItem4);
  form().lvpatch.addRow({"/stale.esp", "Yes"});
  form().click(TBItem4);
  EXPECT_EQ(patchRows(), std::vector<std::string>{yes + "|Yes"});
}

// A close during the run lets the module in hand finish, then ends the run: no pruning,
// no result message.
TEST_F(ScanCommand, ACloseDuringTheRunEndsItAfterTheModuleInHand) {
  const std::string first = h.module("a.esp", false);
  const std::string second = h.module("b.esp", false);
  h.openFiles({first, second});
  h.toolkit.post([&] { form().requestClose(); });
  form().click(TBItem4);
  EXPECT_EQ(patchRows(), std::vector<std::string>{first + "|No"});
  EXPECT_EQ(childTexts(form().PluginsNode), (std::vector<std::string>{first, second}));
  EXPECT_TRUE(h.toolkit.texts(BoxKind::Information).empty());
  EXPECT_FALSE(form().running());
}

// The loop walks positions fixed when it starts: the popup commands wait for its end.
TEST_F(ScanCommand, PopupCommandsAreIgnoredDuringTheRun) {
  const std::string a = h.module("a.esp", true);
  const std::string b = h.module("b.esp", true);
  h.openFiles({a, b});
  form().TreeView1MouseDown(MouseButton::Right, form().TreeView1.nodeAt(3));
  h.toolkit.post([&] {
    form().Removefromlist1Click();
    form().RemoveAll1Click();
  });
  form().click(TBItem4);
  EXPECT_EQ(patchRows(), (std::vector<std::string>{a + "|Yes", b + "|Yes"}));
  EXPECT_EQ(childTexts(form().PluginsNode), (std::vector<std::string>{a, b}));
  form().RemoveAll1Click();
  EXPECT_EQ(form().TreeView1.count(), 3) << "after the run the popup commands work again";
}

// A failure that no step handles is shown with its own text and the buttons go back to
// the states they had before the command, never all off.
TEST_F(ScanCommand, AnUnhandledFailurePutsTheButtonsBack) {
  h.openFiles({h.module("a.esp", true)});
  // Thrown at the first pump, when indexing has turned every button off.
  h.toolkit.post([] { throw std::runtime_error("disk on fire"); });
  form().click(TBItem4);
  EXPECT_EQ(h.toolkit.boxes, (std::vector<Box>{{BoxKind::Error, "disk on fire"}}));
  EXPECT_EQ(buttonPattern(form().buttons), "++++0");
  EXPECT_FALSE(form().running());
  EXPECT_FALSE(form().ModuleStream.isOpen());
}

}  // namespace
}  // namespace qs::test
