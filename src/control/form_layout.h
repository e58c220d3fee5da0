#pragma once
// Where Form1 puts its controls, in pixels of its 96-dpi client area: the toolbar's dock
// across the top, the tree and the two lists of the lower pane one above the other, and
// the status bar at the bottom. Each window draws the form at these places; one that
// scales by the system's dpi scales every length by itself, as `toolbarButtonRoom` does.

namespace qs {

inline constexpr int kClientWidth = 546;
inline constexpr int kClientHeight = 483;
inline constexpr int kDockHeight = 26;
inline constexpr int kButtonHeight = 22;
inline constexpr int kToolbarMargin = 1;   // on either side of the row of buttons
inline constexpr int kBlankGap = 3;        // between buttons, but one
inline constexpr int kSeparatorWidth = 6;  // the line after "Open Active Plugins"
inline constexpr int kTreeTop = 29;
inline constexpr int kListTop = 247;
inline constexpr int kPaneHeight = 217;  // of the tree and of each list
inline constexpr int kStatusTop = 464;
inline constexpr int kStatusHeight = 19;

// The width the five buttons share once the margins, the three blank gaps and the
// separator are taken off, each length passed through `scale` first.
template <typename Scale>
constexpr int toolbarButtonRoom(Scale scale) {
  return scale(kClientWidth) - 2 * scale(kToolbarMargin) - 3 * scale(kBlankGap) -
         scale(kSeparatorWidth);
}
constexpr int toolbarButtonRoom() {
  return toolbarButtonRoom([](int length) { return length; });
}

}  // namespace qs
