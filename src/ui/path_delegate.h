#pragma once
// Module paths in the tree and the patch list: a path too long for its cell is cut in the
// middle of its folders, so that the file name, the part that tells modules apart, stays
// whole; such a cell shows the whole path as its tooltip. The items keep the whole path.

#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace qs::ui {

// `path` as it fits in `width` pixels: whole when it fits; else the start of its folders,
// an ellipsis and the last separator with the file name; when not even the file name fits,
// the end of the file name after an ellipsis.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

class PathDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The text the cell shows with these options.
  QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace qs::ui
