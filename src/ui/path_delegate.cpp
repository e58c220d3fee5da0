#include "ui/path_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "control/presenter.h"

namespace qs::ui {

QString elidePath(const QString& path, const QFontMetrics& metrics, int width) {
  const QString ellipsis(QChar(0x2026));
  const std::u16string_view units(reinterpret_cast<const char16_t*>(path.utf16()),
                                  static_cast<size_t>(path.size()));
  // Parts measured to the pixel above, so that the parts put together fit as their sum.
  const QFontMetricsF exact(metrics);
  auto measure = [&](const QString& text) {
    return static_cast<int>(std::ceil(exact.horizontalAdvance(text)));
  };
  const PathCut cut = cutPath(units, width, measure(ellipsis), [&](size_t from, size_t to) {
    return measure(path.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from)));
  });
  if (cut.whole) return path;
  return path.left(static_cast<qsizetype>(cut.keep)) + ellipsis +
         path.mid(static_cast<qsizetype>(cut.resume));
}

QString PathDelegate::shownText(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const QWidget* widget = item.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  // The style draws the text inside this rectangle, less a focus margin on either side.
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  return elidePath(item.text, item.fontMetrics, text.width() - 2 * margin - 1);
}

void PathDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  item.text = shownText(option, index);
  const QWidget* widget = item.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

bool PathDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!event || !view || event->type() != QEvent::ToolTip) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  const QString whole = index.data(Qt::DisplayRole).toString();
  if (shownText(option, index) == whole) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
  }
  return true;
}

}  // namespace qs::ui
