#pragma once
// Where Form1 puts its controls, in pixels of its 96-dpi client area: the toolbar's dock
// across the top, the tree and the two lists of the lower pane one above the other, and
// the status bar at the bottom; and every other length, caption and picture size the two
// windows share. Each window draws the form at these places; one that scales by the
// system's dpi scales every length by itself, as `toolbarButtonRoom` does.

#include <array>
#include <string_view>

namespace qs {

inline constexpr std::string_view kFormCaption = "Quillspin Patcher";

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
inline constexpr int kProgressWidth = 350;    // the status bar's first panel
inline constexpr int kStatusTextWidth = 203;  // its second, cut at the window's edge

// The toolbar's row from left to right: the five buttons (by their index), a blank gap
// between two, and the one line after "Open Active Plugins".
struct ToolbarSlot {
  enum Kind { Button, Gap, Line } kind;
  int button = -1;
};
inline constexpr std::array<ToolbarSlot, 9> kToolbarRow = {{{ToolbarSlot::Button, 0},
                                                            {ToolbarSlot::Gap},
                                                            {ToolbarSlot::Button, 1},
                                                            {ToolbarSlot::Gap},
                                                            {ToolbarSlot::Button, 2},
                                                            {ToolbarSlot::Line},
                                                            {ToolbarSlot::Button, 3},
                                                            {ToolbarSlot::Gap},
                                                            {ToolbarSlot::Button, 4}}};

// The pictures of the toolbar and the tree, and the tree's step per level.
inline constexpr int kPictureSize = 16;
inline constexpr int kTreeIndent = 19;

// The lower pane's columns: lvdisplay's Name, Model, Script; lvpatch's path and answer.
inline constexpr std::array<int, 3> kBookColumnWidths = {177, 176, 176};
inline constexpr std::array<int, 2> kPatchColumnWidths = {442, 87};

// The tree's popup, PopupMenu1.
inline constexpr std::array<std::string_view, 2> kPopupCaptions = {"Remove Selected", "Remove All"};

// The smallest size a toolbar caption's face is taken down to before captions are cut.
inline constexpr int kSmallestButtonFont = 8;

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
