#pragma once
// Module paths in the tree and the patch list: a path too long for its cell is cut in the
// middle of its folders, so that the file name, the part that tells modules apart, stays
// whole; such a cell shows the whole path as its tooltip. The items keep the whole path.

#include <QFont>
#include <QFontMetrics>
#include <QHash>

#include "ui/one_line_delegate.h"

namespace qs::ui {

// `path` as it fits in `width` pixels: whole when it fits; else the start of its folders,
// an ellipsis and the last separator with the file name; when not even the file name fits,
// the end of the file name after an ellipsis.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

class PathDelegate : public OneLineDelegate {
 public:
  using OneLineDelegate::OneLineDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The text the cell shows with these options.
  QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  // A repaint draws the same paths in the same cells again: what the style leaves for the
  // text in a cell of a width, and each path's cut for that room, are kept for the font.
  int textRoom(const QStyleOptionViewItem& item) const;
  mutable QFont fittedFont_;
  mutable QHash<quint64, int> rooms_;
  mutable QHash<int, QHash<QString, QString>> cuts_;
};

}  // namespace qs::ui
