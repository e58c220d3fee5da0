/*
 * Turns each of the form's font choices into a Qt font and measures the captions in it, so that
 * the form's own rule can settle on one choice and a button width.
 */
#include "ui/toolbar_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

#include "control/form_layout.h"
#include "control/presenter.h"

namespace qs::ui {

ToolbarFit fitToolbar(const QFont& windowFont, const QStringList& captions, int room) {
  // At least 1, so that an empty caption list does not divide the room by zero.
  const int count = static_cast<int>(std::max<qsizetype>(captions.size(), 1));
  // A font sized in points has a pixelSize of -1; QFontInfo then tells the pixels really used.
  const int pixels =
      windowFont.pixelSize() > 0 ? windowFont.pixelSize() : QFontInfo(windowFont).pixelSize();
  const std::vector<FontChoice> choices = toolbarFontChoices(pixels, kSmallestButtonFont);
  auto fontOf = [&](const FontChoice& choice) {
    QFont font = windowFont;
    if (!choice.face.empty()) {
      font.setFamilies(
          {QString::fromLatin1(choice.face.data(), static_cast<qsizetype>(choice.face.size()))});
    }
    font.setPixelSize(choice.pixels);
    return font;
  };
  const qs::ToolbarFit fit =
      qs::fitToolbar(choices, room / count, [&](const FontChoice& choice) -> std::optional<int> {
        const QFont font = fontOf(choice);
        // Qt quietly puts another family in place of one that is not installed; such a choice
        // answers with no width instead of the substitute's.
        if (!choice.face.empty() &&
            QFontInfo(font).family().compare(font.families().front(), Qt::CaseInsensitive) != 0) {
          return std::nullopt;
        }
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString& caption : captions) {
          widest = std::max(widest, metrics.horizontalAdvance(caption));
        }
        return widest + kButtonChrome;
      });
  return {fontOf(choices[fit.choice]), fit.buttonWidth};
}

}  // namespace qs::ui
