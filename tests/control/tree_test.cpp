/*
 * Drives the form's module tree through the handlers behind its popup commands and mouse presses,
 * then reads back what they left. The fixture's addPlugin and addSave hang modules under the two
 * group nodes, a selection or right press picks the node to act on, and Removefromlist1Click or
 * RemoveAll1Click changes the tree, the two lists and the toolbar buttons together. GoogleTest
 * builds a new fixture for each test, so every test starts from the three fixed nodes. Node
 * pointers are compared as well as texts, and a pointer to a removed module must not be used
 * again.
 */
#include <gtest/gtest.h>

#include "control/form.h"
#include "form_harness.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::FormFixture;
using Texts = std::vector<std::string>;

class TreeTest : public FormFixture {
 protected:
  // lvpatch and lvdisplay with a row each, "Patch Modules " and "Scan Modules" on and
  // "Open Active Plugins" off, as after a scan with modules listed.
  void fillListsAndButtons() {
    // Both lists need at least one row beforehand, or expectListsEmptied would pass without the
    // handler having cleared them. The buttons are likewise set opposite to what a removal may
    // leave: TBItem5 ("Patch Modules ") and TBItem4 ("Scan Modules") on, TBItem3 ("Open Active
    // Plugins") off.
    form.lvpatch.addRow({"c:\\m\\a.esp", "Yes"});
    form.lvdisplay.addRow({"Name", "Model", ""});
    form.buttons.enable(TBItem4);
    form.buttons.enable(TBItem5);
    form.buttons.disable(TBItem3);
  }
  void expectListsEmptied() {
    EXPECT_EQ(form.lvpatch.rowCount(), 0u);
    EXPECT_EQ(form.lvdisplay.rowCount(), 0u);
  }
};

TEST_F(TreeTest, StartsWithTheThreeFixedNodes) {
  EXPECT_EQ(nodeTexts(), (Texts{"TES Modules", "Plugins", "Saves"}));
  EXPECT_EQ(form.TreeView1.topLevel().size(), 1u);
  EXPECT_EQ(form.TreeView1.nodeAt(0), form.RootNode);
  EXPECT_EQ(form.RootNode->imageIndex, 1);
  EXPECT_EQ(form.RootNode->selectedIndex, 1);
  EXPECT_TRUE(form.RootNode->expanded);
  for (const TreeNode* group : {form.PluginsNode, form.SavesNode}) {
    EXPECT_EQ(group->parent, form.RootNode);
    EXPECT_EQ(group->imageIndex, 0);
    EXPECT_EQ(group->selectedIndex, 0);
    EXPECT_FALSE(group->expanded);
  }
  // The fixed nodes take positions 0 to 2, so 3 is the first position past the end. Out of range
  // on either side gives null, not an error.
  EXPECT_EQ(form.TreeView1.nodeAt(3), nullptr);
  EXPECT_EQ(form.TreeView1.nodeAt(-1), nullptr);
}

// Positions count depth first: root 0, Plugins 1, b 2, a 3, Saves 4, c 5. b stands before a
// because it was added first; nothing sorts the modules by path.
TEST_F(TreeTest, ModulesStandInTheOrderAddedWithinTheirGroup) {
  TreeNode* b = addPlugin("c:\\m\\b.esp");
  TreeNode* a = addPlugin("c:\\m\\a.esp");
  TreeNode* c = addSave("c:\\s\\c.ess");
  EXPECT_EQ(nodeTexts(), (Texts{"TES Modules", "Plugins", "c:\\m\\b.esp", "c:\\m\\a.esp", "Saves",
                                "c:\\s\\c.ess"}));
  EXPECT_EQ(form.TreeView1.count(), 6);
  EXPECT_EQ(form.TreeView1.indexOf(c), 5);
  EXPECT_EQ(ModuleTree::firstChild(form.PluginsNode), b);
  EXPECT_EQ(ModuleTree::nextSibling(b), a);
  EXPECT_EQ(ModuleTree::previousSibling(a), b);
  // In position order Saves comes right after a, but sibling steps stay under one parent, so a has
  // no next sibling.
  EXPECT_EQ(ModuleTree::nextSibling(a), nullptr);
  EXPECT_EQ(ModuleTree::previousSibling(b), nullptr);
  EXPECT_EQ(ModuleTree::nextSibling(form.PluginsNode), form.SavesNode);
  EXPECT_EQ(ModuleTree::firstChild(c), nullptr);

  form.TreeView1.remove(b);
  EXPECT_EQ(nodeTexts(),
            (Texts{"TES Modules", "Plugins", "c:\\m\\a.esp", "Saves", "c:\\s\\c.ess"}));
}

// The count stays at 4, the three fixed nodes and a.esp, and the other tree keeps its own node: a
// node is removed only by the tree that holds it.
TEST_F(TreeTest, RemovingANodeTheTreeDoesNotHoldChangesNothing) {
  ModuleTree other;
  TreeNode* stranger = other.add(nullptr, "elsewhere");
  addPlugin("c:\\m\\a.esp");
  form.TreeView1.remove(stranger);
  EXPECT_EQ(form.TreeView1.count(), 4);
  EXPECT_EQ(other.count(), 1);
}

TEST_F(TreeTest, IsDuplicateNameFoldsAsciiLettersOnly) {
  addPlugin("c:\\games\\first.esp");
  TreeNode* middle = addPlugin("c:\\games\\x.esp");
  addPlugin("c:\\games\\caf\xE9.esp");
  // The three plugins give a node with only later siblings, one with both kinds and one with only
  // earlier siblings, so both directions of the search are covered.
  TreeNode* first = ModuleTree::firstChild(form.PluginsNode);
  TreeNode* last = form.PluginsNode->children.back().get();
  struct Case {
    const TreeNode* node;
    std::string path;
    // Whether the given node's own path takes part in the comparison, besides those of its
    // siblings.
    bool compareNode;
    bool duplicate;
  };
  // Apart from ASCII case a path must match byte for byte: a trailing space, a missing last letter
  // or a forward slash makes it another name. The searches from first to the third plugin and from
  // last back to the first each pass over the middle one, so the whole row of siblings is
  // searched, not just the neighbours. A null node has no siblings and gives false even with the
  // flag set.
  const Case cases[] = {
      {first, "C:\\Games\\X.ESP", true, true},        {first, "c:\\games\\x.esp ", true, false},
      {first, "c:\\games\\x.es", true, false},        {first, "c:/games/x.esp", true, false},
      {first, "C:\\GAMES\\CAF\xE9.ESP", true, true},   // A-Z fold, the accent is equal
      {first, "c:\\games\\caf\xC9.esp", true, false},  // accented case is not folded
      {first, "C:\\GAMES\\FIRST.ESP", true, true},     // the given node itself
      {first, "c:\\games\\first.esp", false, false},   // ...not compared without the flag
      {last, "c:\\games\\FIRST.esp", false, true},     // a previous sibling
      {first, "c:\\games\\CAF\xE9.esp", false, true},  // a next sibling
      {middle, "c:\\games\\first.esp", false, true},  {nullptr, "c:\\games\\x.esp", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TForm1::IsDuplicateName(c.node, c.path, c.compareNode), c.duplicate);
  }
}

TEST_F(TreeTest, IsDuplicateNameWithoutTheFlagIgnoresAnOnlyChild) {
  // An only child has nothing but itself to match, so the flag alone decides the result. Plugins
  // is empty here, so the last check passes a null node and expects false.
  TreeNode* only = addSave("c:\\s\\only.ess");
  EXPECT_FALSE(TForm1::IsDuplicateName(only, "c:\\s\\only.ess", false));
  EXPECT_TRUE(TForm1::IsDuplicateName(only, "c:\\s\\only.ess", true));
  // Another group's children are not siblings.
  EXPECT_FALSE(
      TForm1::IsDuplicateName(ModuleTree::firstChild(form.PluginsNode), "c:\\s\\only.ess", true));
}

TEST_F(TreeTest, RemoveSelectedLeavesTheFixedNodesYetAlwaysEmptiesTheLists) {
  addPlugin("c:\\m\\a.esp");
  addSave("c:\\s\\b.ess");
  const Texts before = nodeTexts();
  // The braced list needs a single element type, hence the cast on the null pointer that stands
  // for no selection.
  for (TreeNode* selected :
       {form.RootNode, form.PluginsNode, form.SavesNode, static_cast<TreeNode*>(nullptr)}) {
    SCOPED_TRACE(selected ? selected->text : "nothing selected");
    // Filled anew in each round, because the click before has emptied the lists and turned TBItem5
    // off.
    fillListsAndButtons();
    form.TreeView1.select(selected);
    form.Removefromlist1Click();
    EXPECT_EQ(nodeTexts(), before);
    EXPECT_FALSE(form.buttons.enabled(TBItem5));
    EXPECT_TRUE(form.buttons.enabled(TBItem4));
    EXPECT_FALSE(form.buttons.enabled(TBItem3));
    expectListsEmptied();
  }
}

TEST_F(TreeTest, RemoveSelectedRemovesOnlyTheSelectedModule) {
  addPlugin("c:\\m\\a.esp");
  TreeNode* b = addPlugin("c:\\m\\b.esp");
  addSave("c:\\s\\c.ess");
  fillListsAndButtons();
  form.TreeView1.select(b);
  form.Removefromlist1Click();
  EXPECT_EQ(nodeTexts(),
            (Texts{"TES Modules", "Plugins", "c:\\m\\a.esp", "Saves", "c:\\s\\c.ess"}));
  // The selection is dropped with its node and does not move to a neighbour, so a second click
  // would have no module to remove.
  EXPECT_EQ(form.TreeView1.selected(), nullptr);
  // Modules remain: only "Patch Modules " changes.
  EXPECT_FALSE(form.buttons.enabled(TBItem5));
  EXPECT_TRUE(form.buttons.enabled(TBItem4));
  EXPECT_FALSE(form.buttons.enabled(TBItem3));
  expectListsEmptied();
}

TEST_F(TreeTest, RemovingTheLastModuleEnablesOpenActivePluginsAndDisablesScan) {
  // Both rounds use the same form. The first leaves just the fixed nodes, so the second again
  // starts with one module, and either command must end in the same state.
  for (const bool removeAll : {false, true}) {
    SCOPED_TRACE(removeAll ? "Remove All" : "Remove Selected");
    TreeNode* only = addSave("c:\\s\\only.ess");
    fillListsAndButtons();
    form.TreeView1.select(only);
    removeAll ? form.RemoveAll1Click() : form.Removefromlist1Click();
    EXPECT_EQ(form.TreeView1.count(), 3);
    EXPECT_TRUE(form.buttons.enabled(TBItem3));
    EXPECT_FALSE(form.buttons.enabled(TBItem4));
    EXPECT_FALSE(form.buttons.enabled(TBItem5));
    expectListsEmptied();
  }
}

TEST_F(TreeTest, RemoveAllRemovesEveryModuleAndKeepsTheFixedNodes) {
  addPlugin("c:\\m\\a.esp");
  addPlugin("c:\\m\\b.esp");
  addSave("c:\\s\\c.ess");
  addSave("c:\\s\\d.ess");
  fillListsAndButtons();
  form.RemoveAll1Click();
  EXPECT_EQ(nodeTexts(), (Texts{"TES Modules", "Plugins", "Saves"}));
  // Compares the pointer, so a Saves node rebuilt with the same text would not pass: the fixed
  // nodes must survive because the form keeps pointers to them.
  EXPECT_EQ(form.TreeView1.nodeAt(2), form.SavesNode);
  EXPECT_TRUE(form.buttons.enabled(TBItem3));
  EXPECT_FALSE(form.buttons.enabled(TBItem4));
  EXPECT_FALSE(form.buttons.enabled(TBItem5));
  expectListsEmptied();
  // With nothing to remove it still makes its button and list changes.
  fillListsAndButtons();
  form.RemoveAll1Click();
  EXPECT_TRUE(form.buttons.enabled(TBItem3));
  EXPECT_FALSE(form.buttons.enabled(TBItem4));
  expectListsEmptied();
}

TEST_F(TreeTest, OnlyARightPressOnANodeRowSelects) {
  TreeNode* a = addPlugin("c:\\m\\a.esp");
  TreeNode* b = addPlugin("c:\\m\\b.esp");
  form.TreeView1MouseDown(MouseButton::Right, a);
  EXPECT_EQ(form.TreeView1.selected(), a);
  // Three presses that must not select, checked together by the one expectation after them: a
  // stays selected through all of them.
  form.TreeView1MouseDown(MouseButton::Left, b);
  form.TreeView1MouseDown(MouseButton::Middle, b);
  form.TreeView1MouseDown(MouseButton::Right, nullptr);  // the empty area below the rows
  EXPECT_EQ(form.TreeView1.selected(), a);
  form.TreeView1MouseDown(MouseButton::Right, form.RootNode);
  EXPECT_EQ(form.TreeView1.selected(), form.RootNode);
  // The popup acts on the node right-clicked.
  form.TreeView1MouseDown(MouseButton::Right, b);
  form.Removefromlist1Click();
  EXPECT_EQ(nodeTexts(), (Texts{"TES Modules", "Plugins", "c:\\m\\a.esp", "Saves"}));
}

// The scan and patch loops walk tree positions and lvpatch rows fixed when they start;
// a popup command chosen while one of them pumps events must change nothing.
TEST_F(TreeTest, PopupCommandsChosenDuringARunAreIgnored) {
  test::TempDir dir;
  // The plugin holds a book and the save only a header record, so the run has two modules to work
  // on.
  const std::string needs = dir.write("needs.esp", test::headerRecord() + test::bookRecord({}));
  const std::string other = dir.write("other.ess", test::headerRecord());
  std::string notPumping;
  for (const Button command : {TBItem4, TBItem5}) {
    SCOPED_TRACE(kButtonCaptions[command]);
    // Takes out the modules left by the round before, so each command starts with the same two.
    form.RemoveAll1Click();
    TreeNode* selected = addPlugin(needs);
    addSave(other);
    form.lvpatch.clear();
    form.lvpatch.addRow({form.lvpatch.own(needs), "Yes"});
    // With a module selected, Removefromlist1Click would have something to remove if the run did
    // not hold it back.
    form.TreeView1.select(selected);
    form.buttons.restore({true, true, true, true, true});

    int requests = 0;
    // Runs whenever the toolkit pumps events, and acts only while the form reports a run, as the
    // popup commands are meant to work at other times. The state is captured anew on each pump
    // because the run itself may change rows and buttons between two pumps.
    toolkit.onPump = [&] {
      if (!form.running()) return;
      const Texts tree = nodeTexts();
      const size_t rows = form.lvpatch.rowCount();
      const Buttons::States buttons = form.buttons.states();
      form.Removefromlist1Click();
      form.RemoveAll1Click();
      ++requests;
      EXPECT_EQ(nodeTexts(), tree);
      EXPECT_EQ(form.lvpatch.rowCount(), rows);
      EXPECT_EQ(form.buttons.states(), buttons);
    };
    form.click(command);
    // The callback refers to this round's locals, such as requests, and must be gone before they
    // are.
    toolkit.onPump = nullptr;
    EXPECT_FALSE(form.running());
    // Without a pump during the run none of the checks above took place. The command is noted and
    // the test skipped after the loop, so that it does not pass unproven and the other command
    // still gets its turn.
    if (requests == 0) notPumping += " \"" + std::string(kButtonCaptions[command]) + "\"";
  }
  if (!notPumping.empty()) GTEST_SKIP() << "not pumping events yet:" << notPumping;
}

}  // namespace
}  // namespace qs
