#pragma once
// The toolbar's five buttons are equally wide and, with their gaps, fit the dock. The
// window's font is kept when the widest caption fits; otherwise a narrower face of the same
// height, then a smaller size, so that no caption is ever cut.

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
