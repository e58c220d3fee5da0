/*
 * Picks one font and one button width for a whole toolbar by trying fonts from the preferred to
 * the smallest and taking the first whose widest caption, with kButtonChrome added, fits an equal
 * share of the room.
 */
#include "ui/toolbar_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

namespace qs::ui {

namespace {

int widestCaption(const QFont& font, const QStringList& captions) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& caption : captions) {
    widest = std::max(widest, metrics.horizontalAdvance(caption));
  }
  return widest;
}

}  // namespace

ToolbarFit fitToolbar(const QFont& windowFont, const QStringList& captions, int room) {
  // Counted as at least 1, so that an empty list does not divide by zero.
  const int count = static_cast<int>(std::max<qsizetype>(captions.size(), 1));
  const int slot = room / count;
  QFont narrow = windowFont;
  narrow.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow"),
                      QStringLiteral("DejaVu Sans Condensed")});
  QList<QFont> candidates = {windowFont, narrow};
  const int pixels =
      windowFont.pixelSize() > 0 ? windowFont.pixelSize() : QFontInfo(windowFont).pixelSize();
  for (int size = pixels - 1; size >= 8; --size) {
    QFont smaller = narrow;
    smaller.setPixelSize(size);
    candidates << smaller;
  }
  for (const QFont& font : candidates) {
    const int width = widestCaption(font, captions) + kButtonChrome;
    // With 500 pixels for five captions the slot is 100, so a caption may take 76.
    if (width <= slot) return {font, width};
  }
  return {candidates.back(), slot};
}

}  // namespace qs::ui
