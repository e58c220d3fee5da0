// FormCreate: the install folder, the fixed nodes, the two buttons turned off and the
// reference table, each taking place even when an earlier step fails.

#include <string>

#include <gtest/gtest.h>

#include "form_harness.h"

namespace qs::test {
namespace {

// The three fixed nodes stand at positions 0, 1 and 2, so modules added later start at 3. Only the
// root begins expanded, and no module is open once the form is up.
TEST(StartUp, BuildsTheFixedTreeAndLoadsTheReferenceTable) {
  FormHarness h;
  h.start();
  TForm1& form = *h.form;
  ASSERT_EQ(form.TreeView1.count(), 3);
  EXPECT_EQ(form.TreeView1.nodeAt(0), form.RootNode);
  EXPECT_EQ(form.TreeView1.nodeAt(1), form.PluginsNode);
  EXPECT_EQ(form.TreeView1.nodeAt(2), form.SavesNode);
  EXPECT_EQ(form.RootNode->text, "TES Modules");
  EXPECT_EQ(form.PluginsNode->text, "Plugins");
  EXPECT_EQ(form.SavesNode->text, "Saves");
  EXPECT_EQ(form.PluginsNode->parent, form.RootNode);
  EXPECT_EQ(form.SavesNode->parent, form.RootNode);
  EXPECT_EQ(form.RootNode->imageIndex, 1);
  EXPECT_EQ(form.RootNode->selectedIndex, 1);
  EXPECT_EQ(form.PluginsNode->imageIndex, 0);
  EXPECT_TRUE(form.RootNode->expanded);
  EXPECT_FALSE(form.PluginsNode->expanded);
  EXPECT_FALSE(form.SavesNode->expanded);
  EXPECT_EQ(form.lvref.rows.size(), 1u);
  EXPECT_FALSE(form.ModuleStream.isOpen());
  EXPECT_TRUE(h.toolkit.boxes.empty());
}

// The trailing backslash must survive in the path and in both dialogs: nothing trims or rewrites
// the stored text.
TEST(StartUp, TakesTheInstallFolderForBothDialogs) {
  FormHarness h;
  h.registry.value = "/games/Morrowind\\";  // kept exactly as stored
  h.start();
  EXPECT_EQ(h.form->InstallPath, "/games/Morrowind\\");
  EXPECT_EQ(h.form->folderDialogFolder, "/games/Morrowind\\");
  EXPECT_EQ(h.form->openDialogFolder, "/games/Morrowind\\");
  // No file is chosen, since the test only needs the folder in which the dialog was opened.
  h.toolkit.fileChoices.push_back(std::nullopt);
  h.form->TBItem1Click();
  EXPECT_EQ(h.toolkit.openFilesStartFolders, std::vector<std::string>{"/games/Morrowind\\"});
}

// An unset optional stands for a missing key and an empty string for a missing value. Both give an
// empty folder, and neither counts as an error worth a box.
TEST(StartUp, WithoutTheKeyOrTheValueTheInstallFolderIsEmpty) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    // This tests whether the optional is set, not whether its text is empty, so the empty string
    // is traced as "value missing".
    SCOPED_TRACE(value ? "value missing" : "key missing");
    FormHarness h;
    h.registry.value = value;
    h.start();
    EXPECT_EQ(h.form->InstallPath, "");
    EXPECT_EQ(h.form->folderDialogFolder, "");
    EXPECT_EQ(h.form->openDialogFolder, "");
    EXPECT_TRUE(h.toolkit.boxes.empty());
  }
}

// Both failures are reported in the order of the steps, and every later step still runs.
TEST(StartUp, GoesOnAfterARegistryAndADataFileFailure) {
  // Both faults are set before start(), which reads the registry and the data file. The registry's
  // box has the error kind and the data file's box is plain.
  FormHarness h;
  h.registry.notText = true;
  h.referencePath = h.install() + "/missing/QSScripts.dat";
  h.start();
  ASSERT_EQ(h.toolkit.boxes.size(), 2u);
  EXPECT_EQ(h.toolkit.boxes[0].kind, BoxKind::Error);
  EXPECT_NE(h.toolkit.boxes[0].text.find("not text"), std::string::npos);
  EXPECT_EQ(h.toolkit.boxes[1], (Box{BoxKind::Plain, "Error when loading data.."}));
  EXPECT_EQ(h.form->TreeView1.count(), 3);
  // The last two buttons are turned off even though the registry step failed before them.
  EXPECT_EQ(buttonPattern(h.form->buttons), "+++00");
  EXPECT_TRUE(h.form->lvref.rows.empty());
  EXPECT_EQ(h.form->InstallPath, "");
}

// Without a reference table every scan finds nothing to patch.
TEST(StartUp, WithoutTheDataFileEveryScanEndsWithNothingToPatch) {
  // The module would need a patch if the table were loaded. With no entries its answer is "No", so
  // the scan ends with the congratulation.
  FormHarness h;
  h.referencePath = h.install() + "/missing.dat";
  h.start();
  h.openFiles({h.module("a.esp", true)});
  h.form->click(TBItem4);
  // Counts information boxes only, because the missing data file has already left a plain one at
  // the start.
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information).size(), 1u);
  EXPECT_EQ(h.toolkit.texts(BoxKind::Information).front().rfind("Congratulations.", 0), 0u);
}

}  // namespace
}  // namespace qs::test
