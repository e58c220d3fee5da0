#pragma once
// TreeView1 as a model: a root with the two group nodes and module leaves below them.
// Absolute index: top-down, each node before its children, collapsed or not.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs {

struct TreeNode {
  std::string text;
  int imageIndex = 0;
  int selectedIndex = 0;
  bool expanded = false;
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children;
};

class ModuleTree {
 public:
  // Appends a node after the last node at its level (top level when parent is null).
  TreeNode* add(TreeNode* parent, std::string text);
  void remove(TreeNode* node);  // with its children; the others keep their order
  void clear();

  int count() const;
  TreeNode* nodeAt(int absoluteIndex) const;  // null when out of range
  int indexOf(const TreeNode* node) const;    // -1 when not in the tree

  static TreeNode* firstChild(const TreeNode* node);
  static TreeNode* previousSibling(const TreeNode* node);
  static TreeNode* nextSibling(const TreeNode* node);

  TreeNode* selected() const { return selected_; }
  void select(TreeNode* node);
  void expand(TreeNode* node);

  const std::vector<std::unique_ptr<TreeNode>>& topLevel() const { return roots_; }
  uint64_t revision() const { return revision_; }

 private:
  std::vector<std::unique_ptr<TreeNode>>& siblingsOf(const TreeNode* node);
  std::vector<std::unique_ptr<TreeNode>> roots_;
  TreeNode* selected_ = nullptr;
  uint64_t revision_ = 0;
};

}  // namespace qs
