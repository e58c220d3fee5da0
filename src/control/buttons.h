/*
 * Keeps a flag per button and a revision number that rises only when a flag changes, so a caller
 * can save the states, turn everything off and later restore them.
 */
#pragma once
// The five toolbar buttons' enable states; a disabled button ignores clicks.

#include <array>
#include <cstdint>
#include <string_view>

namespace qs {

enum Button { TBItem1, TBItem2, TBItem3, TBItem4, TBItem5, kButtonCount };

// Indexed by Button, so the order must follow the enumerators.
inline constexpr std::array<std::string_view, kButtonCount> kButtonCaptions = {
    "Open File(s)", "Open Folder", "Open Active Plugins", "Scan Modules", "Patch Modules "};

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
