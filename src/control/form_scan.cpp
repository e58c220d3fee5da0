#include <string>

#include "control/form.h"
#include "patch/module_check.h"
#include "platform/path.h"

namespace qs {

void TForm1::Scan() {
  const TreeNode* node = TreeView1.nodeAt(ScanIndex);
  if (!node) return;
  // A copy: the node is the tree's, and the walk lets window events run.
  const std::string path = node->text;
  CheckSteps steps;
  steps.opened = [this](std::string_view opened) {
    mxStatusBar1.setText("Scanning " + std::string(fileNamePart(opened)));
  };
  steps.indexed = [this] { mxStatusBar1.setProgressPosition(0); };
  const ModuleCheck check =
      checkModule(services_.fileSystem, path, ModuleStream, index, lvdisplay, lvref, *this, steps);
  if (!check.opened) {
    toolkit_.showPlain("Error when loading module..");
    return;
  }
  lvpatch.addRow({lvpatch.own(path), check.needsPatch ? "Yes" : "No"});
}

}  // namespace qs
