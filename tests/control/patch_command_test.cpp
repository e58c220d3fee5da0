// "Patch Modules " after a scan, as the window drives them: the result message, the
// buttons, and what the lists and the status text keep afterwards.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_harness.h"
#include "platform/path.h"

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

// Another window (or qspatch) patched a.esp between this window's scan and its patch: it needs
// nothing, so it gets no box of its own. (The scan's last module, b.esp, is the one whose tables
// the window keeps: on Windows nothing can write over it then.)
TEST(PatchCommand, AModulePatchedElsewhereSinceTheScanGetsNoBox) {
  FormHarness h;
  h.start();
  const std::string a = h.module("a.esp", true);
  const std::string b = h.module("b.esp", true);
  h.openFiles({a, b});
  h.form->click(TBItem4);
  ASSERT_EQ(h.form->lvpatch.rowCount(), 2u);
  h.toolkit.boxes.clear();
  h.module("a.esp", false);

  h.form->click(TBItem5);

  EXPECT_EQ(h.toolkit.boxes,
            (std::vector<Box>{{BoxKind::Information,
                               "1 module(s) have been patched.\r\rClick the \"Scan Modules\" "
                               "button again if you wish to check these modules have been "
                               "patched correctly."}}));
  EXPECT_FALSE(std::filesystem::exists(a + ".bak"));
  EXPECT_TRUE(std::filesystem::exists(b + ".bak"));
}

// Patched plugins now ask for the reference file's master, which the game loads only from its
// Data Files: when the plugins came from its list, one box after the summary says so.
TEST(PatchCommand, AfterPatchingTheActivePluginsABoxSaysWhenTheirMasterIsMissing) {
  const std::string summary =
      "2 module(s) have been patched.\r\rClick the \"Scan Modules\" button again if you wish "
      "to check these modules have been patched correctly.";
  struct Case {
    const char* name;
    bool fromList;  // added through Open Active Plugins, else through Open File(s)
    bool masterThere;
  };
  for (const Case& c : {Case{"missing", true, false}, Case{"there", true, true},
                        Case{"files chosen", false, false}}) {
    SCOPED_TRACE(c.name);
    FormHarness h;
    const std::string a = h.module("Data Files/a.esp", true);
    const std::string b = h.module("Data Files/b.esp", true);
    h.module("Data Files/c.esp", false);
    if (c.masterThere) h.module("Data Files/quillspin_1.ESM", false);
    h.dir.write("Morrowind.ini",
                "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=a.esp\r\n"
                "GameFile2=c.esp\r\nGameFile3=b.esp\r\n");
    h.start();
    if (c.fromList) {
      h.form->click(TBItem3);
    } else {
      h.openFiles({a, b});
    }
    h.form->click(TBItem4);
    h.toolkit.boxes.clear();
    h.form->click(TBItem5);
    std::vector<Box> expected = {{BoxKind::Information, summary}};
    if (c.fromList && !c.masterThere) {
      expected.push_back(
          {BoxKind::Information,
           "The patched plugins a.esp and b.esp now need the master Quillspin_1.esm, which is not "
           "in the game's Data Files folder " +
               joinPath(h.install(), "Data Files") +
               ": the game cannot load those plugins without it. Put Quillspin_1.esm into that "
               "folder."});
    }
    EXPECT_EQ(h.toolkit.boxes, expected);
  }
}

}  // namespace
}  // namespace qs::test
