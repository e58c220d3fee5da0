#include "ui/one_line_delegate.h"

#include <QApplication>

namespace qs::ui {

QSize OneLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const bool hasDecoration = item.features.testFlag(QStyleOptionViewItem::HasDecoration);
  if (measured_ && measured_->font == item.font && measured_->decoration == item.decorationSize &&
      measured_->hasDecoration == hasDecoration) {
    return measured_->size;
  }
  item.text = QStringLiteral("Xg");
  const QWidget* widget = item.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget);
  measured_ = Measured{item.font, item.decorationSize, hasDecoration, size};
  return size;
}

}  // namespace qs::ui
