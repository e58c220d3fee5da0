// "Patch Modules " after a scan, as the window drives them: the result message, the
// buttons, and what the lists and the status text keep afterwards.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_harness.h"

namespace qs::test {
namespace {

TEST(PatchCommand, ReportsThePatchedModulesAndKeepsThePatchList) {
  FormHarness h;
  h.start();
  const std::string a = h.module("a.esp", true);
  const std::string b = h.module("b.ess", true);
  h.openFiles({b, a});
  h.form->click(TBItem4);
  ASSERT_EQ(buttonPattern(h.form->buttons), "+++++");
  h.toolkit.boxes.clear();

  h.form->click(TBItem5);

  EXPECT_EQ(h.toolkit.boxes,
            (std::vector<Box>{{BoxKind::Information,
                               "2 module(s) have been patched.\r\rClick the \"Scan Modules\" "
                               "button again if you wish to check these modules have been "
                               "patched correctly."}}));
  EXPECT_EQ(buttonPattern(h.form->buttons), "++++0");
  ASSERT_EQ(h.form->lvpatch.rowCount(), 2u);
  EXPECT_EQ(h.form->lvpatch.cell(0, 1), "Yes");
  EXPECT_EQ(h.form->lvpatch.cell(1, 1), "Yes");
  EXPECT_TRUE(h.form->lvpatch.visible());
  EXPECT_FALSE(h.form->lvdisplay.visible());
  // The rows are walked in their sorted order, so b.ess is the last one patched.
  EXPECT_EQ(h.form->mxStatusBar1.text(), "Patching b.ess");

  // A new scan finds both patched and rebuilds the list.
  h.toolkit.boxes.clear();
  h.form->click(TBItem4);
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information).size(), 1u);
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information)[0].rfind("Congratulations.", 0), 0u);
  EXPECT_EQ(h.form->TreeView1.count(), 3);
}

// Another window (or qspatch) patched b.esp between this window's scan and its patch: it needs
// nothing, so it gets no box of its own.
TEST(PatchCommand, AModulePatchedElsewhereSinceTheScanGetsNoBox) {
  FormHarness h;
  h.start();
  const std::string a = h.module("a.esp", true);
  const std::string b = h.module("b.esp", true);
  h.openFiles({a, b});
  h.form->click(TBItem4);
  ASSERT_EQ(h.form->lvpatch.rowCount(), 2u);
  h.toolkit.boxes.clear();
  h.module("b.esp", false);

  h.form->click(TBItem5);

  EXPECT_EQ(h.toolkit.boxes,
            (std::vector<Box>{{BoxKind::Information,
                               "1 module(s) have been patched.\r\rClick the \"Scan Modules\" "
                               "button again if you wish to check these modules have been "
                               "patched correctly."}}));
  EXPECT_FALSE(std::filesystem::exists(b + ".bak"));
  EXPECT_TRUE(std::filesystem::exists(a + ".bak"));
}

}  // namespace
}  // namespace qs::test
