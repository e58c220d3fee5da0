#include "ui/one_line_delegate.h"

#include <QApplication>

namespace qs::ui {

QSize OneLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // Not the cell's text: reading it would put a sorted list's new rows in order.
  const bool hasDecoration = index.data(Qt::DecorationRole).isValid();
  if (measured_ && measured_->font == option.font &&
      measured_->decoration == option.decorationSize && measured_->hasDecoration == hasDecoration) {
    return measured_->size;
  }
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  item.text = QStringLiteral("Xg");
  const QWidget* widget = item.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget);
  measured_ = Measured{option.font, option.decorationSize, hasDecoration, size};
  return size;
}

}  // namespace qs::ui
