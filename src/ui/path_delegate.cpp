/*
 * Shortens a path to its cell's width and draws the result in place of the item's text. Painting
 * and the tooltip both take their text from shownText, so the tooltip appears just when the cell
 * shows less than the whole path. Only copies of the style option are changed.
 */
#include "ui/path_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace qs::ui {

QString elidePath(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  // Either separator may occur; the later one wins, and -1 means there is none. The name keeps its
  // separator.
  const qsizetype cut =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = cut < 0 ? path : path.mid(cut);
  const int nameWidth = metrics.horizontalAdvance(name);
  const QString ellipsis(QChar(0x2026));
  // A separator at index 0 leaves no folders to shorten. With width 200 and a name of 80, the
  // folders and their ellipsis get 120.
  if (cut > 0 && nameWidth + metrics.horizontalAdvance(ellipsis) <= width) {
    return metrics.elidedText(path.left(cut), Qt::ElideRight, width - nameWidth) + name;
  }
  return metrics.elidedText(path, Qt::ElideLeft, width);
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
  // A style margin of 2 gives 3 a side, so a text rectangle of 100 leaves 93. A wider result could
  // be elided again by the style.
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
    // Takes away a tooltip still showing from another cell.
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
  }
  return true;
}

}  // namespace qs::ui
