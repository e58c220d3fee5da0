/*
 * Keeps a tree of nodes in which each vector of unique_ptr owns its nodes and the parent pointers
 * only look back up. Positions are not stored: counting and both index lookups walk the tree
 * afresh from the top level, so a position holds only until a node is added or removed. Changes to
 * structure, selection or expansion made through the methods raise the revision number.
 */
#include "control/module_tree.h"

#include <algorithm>
#include <functional>

namespace qs {

namespace {
// A root holding two empty groups gives 1 + (1 + 0) + (1 + 0) = 3.
int countBelow(const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  int n = 0;
  for (const auto& node : nodes) n += 1 + countBelow(node->children);
  return n;
}

bool holds(const TreeNode* root, const TreeNode* node) {
  if (root == node) return true;
  return std::any_of(root->children.begin(), root->children.end(),
                     [&](const auto& child) { return holds(child.get(), node); });
}
}  // namespace

std::vector<std::unique_ptr<TreeNode>>& ModuleTree::siblingsOf(const TreeNode* node) {
  return node->parent ? node->parent->children : roots_;
}

TreeNode* ModuleTree::add(TreeNode* parent, std::string text) {
  auto node = std::make_unique<TreeNode>();
  node->text = std::move(text);
  node->parent = parent;
  // Taken before the move into the vector, which leaves the local pointer null.
  TreeNode* added = node.get();
  (parent ? parent->children : roots_).push_back(std::move(node));
  ++revision_;
  return added;
}

void ModuleTree::remove(TreeNode* node) {
  if (!node) return;
  auto& siblings = siblingsOf(node);
  const auto at = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& n) { return n.get() == node; });
  // A top-level node of another tree: erasing end() would be undefined.
  if (at == siblings.end()) return;
  // Must come before the erase, since holds walks the nodes the erase frees. A selected descendant
  // counts too, or selected_ would dangle.
  if (selected_ && holds(node, selected_)) selected_ = nullptr;
  siblings.erase(at);
  ++revision_;
}

void ModuleTree::clear() {
  roots_.clear();
  selected_ = nullptr;
  ++revision_;
}

int ModuleTree::count() const {
  return countBelow(roots_);
}

// The counter is shared by all levels of the recursion. With a root, Plugins holding two modules,
// and Saves, the positions are 0, 1, 2 and 3, and 4.
TreeNode* ModuleTree::nodeAt(int absoluteIndex) const {
  if (absoluteIndex < 0) return nullptr;
  int next = 0;
  std::function<TreeNode*(const std::vector<std::unique_ptr<TreeNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<TreeNode>>& nodes) -> TreeNode* {
    for (const auto& node : nodes) {
      if (next++ == absoluteIndex) return node.get();
      if (TreeNode* found = walk(node->children)) return found;
    }
    return nullptr;
  };
  return walk(roots_);
}

// The inverse of nodeAt. The node is compared by address and not dereferenced; null gives -1.
int ModuleTree::indexOf(const TreeNode* node) const {
  int next = 0;
  std::function<int(const std::vector<std::unique_ptr<TreeNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<TreeNode>>& nodes) -> int {
    for (const auto& candidate : nodes) {
      const int here = next++;
      if (candidate.get() == node) return here;
      if (const int found = walk(candidate->children); found >= 0) return found;
    }
    return -1;
  };
  return walk(roots_);
}

TreeNode* ModuleTree::firstChild(const TreeNode* node) {
  return node && !node->children.empty() ? node->children.front().get() : nullptr;
}

namespace {
TreeNode* siblingAt(const TreeNode* node, int step) {
  // Top-level nodes have no parent, so they get null here even when there are several.
  if (!node || !node->parent) return nullptr;
  const auto& siblings = node->parent->children;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == node) {
      const auto j = static_cast<std::ptrdiff_t>(i) + step;
      if (j < 0 || j >= static_cast<std::ptrdiff_t>(siblings.size())) return nullptr;
      return siblings[static_cast<size_t>(j)].get();
    }
  }
  return nullptr;
}
}  // namespace

TreeNode* ModuleTree::previousSibling(const TreeNode* node) {
  return siblingAt(node, -1);
}
TreeNode* ModuleTree::nextSibling(const TreeNode* node) {
  return siblingAt(node, +1);
}

void ModuleTree::select(TreeNode* node) {
  if (selected_ == node) return;
  selected_ = node;
  ++revision_;
}

void ModuleTree::expand(TreeNode* node) {
  if (!node || node->expanded) return;
  node->expanded = true;
  ++revision_;
}

}  // namespace qs
