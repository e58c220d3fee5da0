#pragma once
// TreeView1 on screen: a QTreeWidget kept in step with the ModuleTree model by refresh(),
// item for node in the same order. The model's selection decides the view's; the user's
// selection goes to the model. A right press goes to TreeView1MouseDown; the popup menu
// PopupMenu1 opens on the release, wherever on the tree the click was, or on the Menu key
// or Shift+F10, by the form's PopupGesture.

#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QTreeWidget>
#include <cstdint>

#include "control/form.h"
#include "ui/event_boundary.h"

namespace qs::ui {

class ModuleTreeView : public QTreeWidget {
 public:
  ModuleTreeView(TForm1& form, EventBoundary& boundary, QWidget* parent = nullptr);
  void refresh();

  QMenu* popupMenu() const { return popup_; }
  // The node an item stands for, or null when the model no longer holds it.
  TreeNode* nodeOf(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* itemOf(const TreeNode* node) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void reconcile(QTreeWidgetItem* item, const TreeNode& node);
  void reconcileChildren(QTreeWidgetItem* parentItem,
                         const std::vector<std::unique_ptr<TreeNode>>& nodes);
  void fillItem(QTreeWidgetItem* item, const TreeNode& node);
  void takeSelection();
  void popupCommand(void (TForm1::*command)());
  void popupAtKeyboard();

  TForm1& form_;
  EventBoundary& boundary_;
  QMenu* popup_;
  uint64_t revision_;
  QHash<int, QIcon> icons_;  // by image and selected image
  bool refreshing_ = false;
  PopupGesture gesture_;
};

}  // namespace qs::ui
