#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "control/form.h"
#include "patch/module_check.h"

namespace qs {

namespace {

constexpr int kFixedNodeCount = 3;

std::string scanResultMessage(int needPatch) {
  if (needPatch == 0) {
    return "Congratulations.\r\rThere are no modules which need patched.\r\r"
           "Your modules are fully compatible with Quillspin.";
  }
  return "You have " + std::to_string(needPatch) +
         " module(s) which need patched.\r\r"
         "Click the \"Patch Modules\" button if you want to patch these modules.";
}

}  // namespace

void TForm1::TBItem4Click() {
  lvpatch.clear();
  lvdisplay.setVisible(true);
  lvpatch.setVisible(false);
  if (TreeView1.count() == kFixedNodeCount) return;

  // The count is taken once: the loop walks positions that stay put because nothing
  // may change the tree while a run is under way.
  const int nodeCount = TreeView1.count();
  for (int position = 2; position < nodeCount; ++position) {
    ScanIndex = position;
    const TreeNode* node = TreeView1.nodeAt(position);
    if (node == nullptr || node->text == "Saves") continue;
    Scan();
    // A close during the run waits for the module in hand, then drops the results.
    if (closeRequested_) return;
  }

  mxStatusBar1.setText("");
  lvdisplay.setVisible(false);
  lvpatch.setVisible(true);

  // Every node whose text is a "No" row's path goes, whichever row names it; one pass
  // over the groups gives the same tree as a walk of the whole tree for each row.
  std::unordered_set<std::string_view> noPaths;
  int needPatch = 0;
  for (size_t row = 0; row < lvpatch.rowCount(); ++row) {
    const std::string_view needs = lvpatch.cell(row, 1);
    if (needs == "No") noPaths.insert(lvpatch.caption(row));
    if (needs == "Yes") ++needPatch;
  }
  if (!noPaths.empty()) {
    for (TreeNode* group : {PluginsNode, SavesNode}) {
      std::vector<TreeNode*> pruned;
      for (const auto& child : group->children) {
        if (noPaths.contains(child->text)) pruned.push_back(child.get());
      }
      for (TreeNode* node : pruned) TreeView1.remove(node);
    }
  }

  toolkit_.showInformation(scanResultMessage(needPatch));
  if (needPatch > 0) {
    for (int b = 0; b < kButtonCount; ++b) buttons.enable(static_cast<Button>(b));
  } else {
    buttons.enable(TBItem1);
    buttons.enable(TBItem2);
    buttons.enable(TBItem3);
    buttons.disable(TBItem4);
    buttons.disable(TBItem5);
  }
}

void TForm1::Scan() {
  const TreeNode* node = TreeView1.nodeAt(ScanIndex);
  if (!node) return;
  // A copy: the node is the tree's, and the walk lets window events run.
  const std::string path = node->text;
  ModuleCheck check;
  withButtonsOff([&] {
    check = checkModule(services_.fileSystem, path, ModuleStream, index, lvdisplay, lvref, *this,
                        statusSteps("Scanning "));
    return check.opened;
  });
  if (!check.opened) {
    toolkit_.showPlain("Error when loading module..\r\r" + path);
    return;
  }
  lvpatch.addRow({lvpatch.own(path), check.needsPatch ? "Yes" : "No"});
}

}  // namespace qs
