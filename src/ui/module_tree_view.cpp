#include "ui/module_tree_view.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <utility>

#include "control/form_layout.h"
#include "ui/path_delegate.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace qs::ui {

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kExpandedRole = Qt::UserRole + 2;

const TreeNode* storedNode(const QTreeWidgetItem* item) {
  return item ? static_cast<const TreeNode*>(item->data(0, kNodeRole).value<const void*>())
              : nullptr;
}

}  // namespace

ModuleTreeView::ModuleTreeView(TForm1& form, EventBoundary& boundary, QWidget* parent)
    : QTreeWidget(parent),
      form_(form),
      boundary_(boundary),
      popup_(new QMenu(this)),
      revision_(form.TreeView1.revision() - 1) {
  setObjectName(QStringLiteral("TreeView1"));
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(kTreeIndent);
  setIconSize(QSize(kPictureSize, kPictureSize));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setUniformRowHeights(true);
  // Reached by the mouse only, not by Tab.
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setItemDelegate(new PathDelegate(this));
  setTextElideMode(Qt::ElideMiddle);

  QAction* removeSelected = popup_->addAction(fromSystemBytes(kPopupCaptions[0]));
  removeSelected->setObjectName(QStringLiteral("Removefromlist1"));
  QAction* removeAll = popup_->addAction(fromSystemBytes(kPopupCaptions[1]));
  removeAll->setObjectName(QStringLiteral("RemoveAll1"));
  popup_->setObjectName(QStringLiteral("PopupMenu1"));
  connect(removeSelected, &QAction::triggered, this,
          [this] { popupCommand(&TForm1::Removefromlist1Click); });
  connect(removeAll, &QAction::triggered, this, [this] { popupCommand(&TForm1::RemoveAll1Click); });
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { takeSelection(); });
  refresh();
}

void ModuleTreeView::popupCommand(void (TForm1::*command)()) {
  // Both items stay enabled; during a run the form leaves the tree and lvpatch as they are.
  boundary_.run([this, command] { (form_.*command)(); });
}

TreeNode* ModuleTreeView::nodeOf(const QTreeWidgetItem* item) const {
  const TreeNode* node = storedNode(item);
  if (!node || form_.TreeView1.indexOf(node) < 0) return nullptr;
  return const_cast<TreeNode*>(node);
}

QTreeWidgetItem* ModuleTreeView::itemOf(const TreeNode* node) const {
  if (!node) return nullptr;
  for (QTreeWidgetItemIterator it(const_cast<ModuleTreeView*>(this)); *it; ++it) {
    if (storedNode(*it) == node) return *it;
  }
  return nullptr;
}

void ModuleTreeView::fillItem(QTreeWidgetItem* item, const TreeNode& node) {
  // Each change of an item is a signal to the view; set only what differs, so a refresh
  // of a tree of thousands of modules that did not change costs no repaint.
  if (storedNode(item) != &node) {
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<const void*>(&node)));
  }
  const QString text = fromSystemPath(node.text);
  if (item->text(0) != text) item->setText(0, text);
  const int images = node.imageIndex * 1000 + node.selectedIndex;
  if (item->data(0, kImageRole) != images) {
    item->setData(0, kImageRole, images);
    auto icon = icons_.find(images);
    if (icon == icons_.end()) {
      icon = icons_.insert(images, treeIcon(node.imageIndex, node.selectedIndex));
    }
    item->setIcon(0, *icon);
  }
}

void ModuleTreeView::reconcile(QTreeWidgetItem* item, const TreeNode& node) {
  fillItem(item, node);
  // The model only ever expands; what the user folds by hand stays folded. An item
  // expands only once it is in the tree.
  if (expandShown(node, item->data(0, kExpandedRole).toBool())) {
    item->setData(0, kExpandedRole, true);
    item->setExpanded(true);
  }
  reconcileChildren(item, node.children);
}

void ModuleTreeView::reconcileChildren(QTreeWidgetItem* parentItem,
                                       const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  QTreeWidgetItem* parent = parentItem ? parentItem : invisibleRootItem();
  std::vector<const TreeNode*> shown;
  for (int i = 0; i < parent->childCount(); ++i) shown.push_back(storedNode(parent->child(i)));
  const MirrorPlan plan = planMirror(shown, nodes);
  if (plan.rebuild) {
    qDeleteAll(parent->takeChildren());
  } else if (!plan.dropped.empty()) {
    // Taken out at once: one item at a time out of an open group costs a layout each.
    QList<QTreeWidgetItem*> items = parent->takeChildren();
    QList<QTreeWidgetItem*> kept;
    size_t next = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (next < plan.dropped.size() && plan.dropped[next] == static_cast<size_t>(i)) {
        delete items[i];
        ++next;
      } else {
        items[i]->setData(0, kExpandedRole, false);  // the view forgot it while it was out
        kept << items[i];
      }
    }
    parent->addChildren(kept);
  }
  // Items are filled before they join the tree and join it in one step: one item at a
  // time into an open group costs the view a layout each, and thousands of them a pause.
  QList<QTreeWidgetItem*> added;
  for (size_t i = plan.appendFrom; i < nodes.size(); ++i) {
    auto* item = new QTreeWidgetItem();
    fillItem(item, *nodes[i]);
    added << item;
  }
  if (!added.isEmpty()) parent->addChildren(added);
  const auto wanted = static_cast<int>(nodes.size());
  for (int i = 0; i < wanted; ++i) reconcile(parent->child(i), *nodes[static_cast<size_t>(i)]);
}

void ModuleTreeView::refresh() {
  const ModuleTree& tree = form_.TreeView1;
  if (tree.revision() == revision_) return;
  revision_ = tree.revision();
  refreshing_ = true;
  {
    const QSignalBlocker blocker(this);
    reconcileChildren(nullptr, tree.topLevel());
    QTreeWidgetItem* selected = itemOf(tree.selected());
    if (selected) {
      setCurrentItem(selected);
    } else {
      clearSelection();
    }
  }
  refreshing_ = false;
  viewport()->update();
}

void ModuleTreeView::takeSelection() {
  if (refreshing_) return;
  const QList<QTreeWidgetItem*> items = selectedItems();
  form_.TreeView1.select(items.isEmpty() ? nullptr : nodeOf(items.front()));
  revision_ = form_.TreeView1.revision();
}

void ModuleTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    // The form decides what a right press selects; Qt's own right-press selection stays out.
    TreeNode* node = nodeOf(itemAt(at));
    boundary_.run([&] { form_.TreeView1MouseDown(MouseButton::Right, node); });
    gesture_.pressed();
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
  const MouseButton button =
      event->button() == Qt::LeftButton ? MouseButton::Left : MouseButton::Middle;
  TreeNode* node = nodeOf(itemAt(at));
  boundary_.run([&] { form_.TreeView1MouseDown(button, node); });
}

void ModuleTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  if (gesture_.released(viewport()->rect().contains(event->position().toPoint()))) {
    popup_->popup(event->globalPosition().toPoint());
  }
}

void ModuleTreeView::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 is the keyboard's other popup key; Qt gives only the Menu key its event.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    event->accept();
    popupAtKeyboard();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ModuleTreeView::popupAtKeyboard() {
  // At the current row, as the Menu key opens it, or at the tree's corner.
  const QRect row = visualItemRect(currentItem());
  const QPoint at = row.isValid() ? row.center() : QPoint(0, 0);
  popup_->popup(viewport()->mapToGlobal(at));
}

void ModuleTreeView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // The mouse's popup is the release's (X11 sends this on the press, Windows after the
  // release); the Menu key's comes here.
  if (event->reason() == QContextMenuEvent::Mouse) return;
  popup_->popup(event->globalPos());
}

}  // namespace qs::ui
