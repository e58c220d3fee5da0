#pragma once
// The five toolbar buttons' enable states; a disabled button ignores clicks.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

enum Button { TBItem1, TBItem2, TBItem3, TBItem4, TBItem5, kButtonCount };

// Indexed by Button, so the order must follow the enumerators.
inline constexpr std::array<std::string_view, kButtonCount> kButtonCaptions = {
    "Open File(s)", "Open Folder", "Open Active Plugins", "Scan Modules", "Patch Modules "};

// A key of the keyboard that runs a command: a letter with Ctrl (and Shift), or a function
// key alone.
struct Shortcut {
  bool control = false;
  bool shift = false;
  char letter = 0;   // 'A' to 'Z', or 0
  int function = 0;  // 1 to 12 for F1 to F12, or 0
};

// The commands' keys, the same in both windows; the captions and tooltips keep their texts.
inline constexpr std::array<Shortcut, kButtonCount> kButtonShortcuts = {{
    {true, false, 'O', 0},  // Open File(s)
    {true, true, 'O', 0},   // Open Folder
    {true, false, 'L', 0},  // Open Active Plugins: the load order
    {false, false, 0, 5},   // Scan Modules
    {true, false, 'P', 0},  // Patch Modules
}};

// "Ctrl+Shift+O", "F5": as the README and the manual page write the keys.
std::string shortcutText(const Shortcut& shortcut);

// The caption is the tooltip, except on "Open Active Plugins", which shows none; a disabled
// button shows none either.
std::string_view buttonTooltip(Button button, bool enabled);

class Buttons {
 public:
  using States = std::array<bool, kButtonCount>;
  bool enabled(Button b) const { return states_[b]; }
  void set(Button b, bool enabled) {
    // Setting the same state again leaves the revision alone: disableAll with two buttons already
    // off raises it by 3.
    if (states_[b] == enabled) return;
    states_[b] = enabled;
    ++revision_;
  }
  void enable(Button b) { set(b, true); }
  void disable(Button b) { set(b, false); }
  void disableAll() {
    for (int b = 0; b < kButtonCount; ++b) disable(static_cast<Button>(b));
  }
  const States& states() const { return states_; }
  void restore(const States& states) {
    for (int b = 0; b < kButtonCount; ++b) set(static_cast<Button>(b), states[b]);
  }
  uint64_t revision() const { return revision_; }

 private:
  States states_ = {true, true, true, true, true};
  uint64_t revision_ = 0;
};

}  // namespace qs
