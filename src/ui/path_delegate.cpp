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

int PathDelegate::textRoom(const QStyleOptionViewItem& item) const {
  // What decides the room: the cell's width and its picture; the text does not.
  const bool pictured = item.features.testFlag(QStyleOptionViewItem::HasDecoration);
  const quint64 key = (quint64(quint32(item.rect.width())) << 32) |
                      (quint64(quint16(pictured ? item.decorationSize.width() + 1 : 0)) << 16) |
                      quint16(pictured ? item.decorationSize.height() : 0);
  const auto known = rooms_.constFind(key);
  if (known != rooms_.constEnd()) return *known;
  const QWidget* widget = item.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  // The style draws the text inside this rectangle, less a focus margin on either side.
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  return rooms_.insert(key, text.width() - 2 * margin - 1).value();
}

QString PathDelegate::shownText(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  if (item.font != fittedFont_) {
    fittedFont_ = item.font;
    rooms_.clear();
    cuts_.clear();
  }
  const int room = textRoom(item);
  QHash<QString, QString>& cuts = cuts_[room];
  const auto known = cuts.constFind(item.text);
  if (known != cuts.constEnd()) return *known;
  // Bounded: a tree that took many folders in turn keeps no old paths.
  constexpr qsizetype kKeptCuts = 4096;
  if (cuts.size() >= kKeptCuts) cuts.clear();
  return cuts.insert(item.text, elidePath(item.text, item.fontMetrics, room)).value();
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
