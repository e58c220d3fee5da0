#pragma once
// Cells of one line each, in the lists and the tree. Their rows are all as high as one line
// of their font: a view of uniform rows asks the first row's cells for their size at every
// layout, and the style would lay their texts out to answer what one line already tells.

#include <QStyledItemDelegate>
#include <optional>

namespace qs::ui {

class OneLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // A line of the cell's font beside its picture, whatever its text; the width is the
  // column's business.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  struct Measured {
    QFont font;
    QSize decoration;
    bool hasDecoration = false;
    QSize size;
  };
  mutable std::optional<Measured> measured_;
};

}  // namespace qs::ui
