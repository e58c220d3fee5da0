#pragma once
// The toolbar's five buttons are equally wide and, with their gaps, fit the dock: the form's
// rule (fitToolbar in control/presenter.h) picks the font, measured here with Qt's.

#include <QFont>
#include <QStringList>

namespace qs::ui {

// What a button needs beside its caption: frame, picture and the gap after it.
inline constexpr int kButtonChrome = 24;

struct ToolbarFit {
  QFont font;
  int buttonWidth = 0;
};

// `room` is the width left for the buttons once the gaps are taken off.
ToolbarFit fitToolbar(const QFont& windowFont, const QStringList& captions, int room);

}  // namespace qs::ui
