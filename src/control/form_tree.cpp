#include "control/form.h"
#include "module/record_access.h"

namespace qs {

namespace {

constexpr int kFixedNodeCount = 3;
constexpr int kFirstModuleIndex = 2;

// The walks recognise "Saves" by its exact text; no module path can read so.
bool isSavesNode(const TreeNode* node) {
  return node->text == "Saves";
}

}  // namespace

void TForm1::buildFixedNodes() {
  RootNode = TreeView1.add(nullptr, "TES Modules");
  RootNode->imageIndex = 1;
  RootNode->selectedIndex = 1;
  PluginsNode = TreeView1.add(RootNode, "Plugins");
  SavesNode = TreeView1.add(RootNode, "Saves");
  TreeView1.expand(RootNode);
}

bool TForm1::IsDuplicateName(const TreeNode* node, std::string_view path, bool compareNode) {
  if (!node) return false;
  // Folding A-Z alone equals folding a-z alone: accented letters must match exactly.
  if (compareNode && sameText(node->text, path)) return true;
  if (!node->parent) return false;
  // The previous and the next siblings together are the parent's other children, and the
  // order they are compared in cannot change the answer; one pass keeps adding n paths
  // to a group linear per path.
  for (const auto& sibling : node->parent->children) {
    if (sibling.get() != node && sameText(sibling->text, path)) return true;
  }
  return false;
}

void TForm1::Removefromlist1Click() {
  // The scan and patch loops hold positions in the tree and rows of lvpatch.
  if (running()) return;
  // Downward, so the indices still to be visited stay valid when a node goes.
  for (int i = TreeView1.count() - 1; i >= kFirstModuleIndex; --i) {
    TreeNode* node = TreeView1.nodeAt(i);
    if (node && node == TreeView1.selected() && !isSavesNode(node)) TreeView1.remove(node);
  }
  buttons.disable(TBItem5);
  lvpatch.clear();
  lvdisplay.clear();
  if (TreeView1.count() == kFixedNodeCount) {
    buttons.enable(TBItem3);
    buttons.disable(TBItem4);
  }
}

void TForm1::RemoveAll1Click() {
  if (running()) return;
  for (int i = TreeView1.count() - 1; i >= kFirstModuleIndex; --i) {
    TreeNode* node = TreeView1.nodeAt(i);
    if (node && !isSavesNode(node)) TreeView1.remove(node);
  }
  activeList_.reset();
  buttons.enable(TBItem3);
  buttons.disable(TBItem4);
  buttons.disable(TBItem5);
  lvpatch.clear();
  lvdisplay.clear();
}

void TForm1::TreeView1MouseDown(MouseButton button, TreeNode* nodeAtPoint) {
  if (button == MouseButton::Right && nodeAtPoint) TreeView1.select(nodeAtPoint);
}

}  // namespace qs
