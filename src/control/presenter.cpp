/*
 * Turns model state and measurements into what a window should draw, and wraps its event handlers
 * so that no exception gets out. Progress flows one way: ModuleProgress scales bytes read and
 * walked into the StatusBar, shownProgress brings that into int range, and barMoves decides
 * whether the change is worth a repaint. A module goes through readStarts, read, walkStarts and
 * walked in that order, or starts at walkStarts. Only ListRefresh and ModuleProgress remember
 * anything between calls; the rest work from their arguments.
 */
#include "control/presenter.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "control/buttons.h"
#include "control/form.h"

namespace qs {

bool runGuarded(Toolkit& toolkit, const std::function<void()>& handler,
                const std::function<void()>& after) noexcept {
  try {
    toolkit.handlerStarts();
    try {
      handler();
    } catch (const std::exception& error) {
      // Refreshes before the box opens; control then also reaches the call below, so a failure
      // refreshes twice. Should this one throw, the outer catch returns false and no box appears.
      after();
      toolkit.showError(error.what());
    } catch (...) {
      after();
      toolkit.showError(kUnknownFailure);
    }
    after();
    return true;
  } catch (...) {
    return false;
  }
}

bool ListRefresh::takeRows(Refresh how, int64_t now) {
  // A refusal leaves last_ alone, so the interval counts from the last time rows were taken.
  if (how == Refresh::Live && last_ && now - *last_ < kLiveListInterval) return false;
  last_ = now;
  return true;
}

bool rowsWait(Refresh how, const ReportList& list) {
  return how == Refresh::Live && list.rowsOutOfOrder() > kLiveOrderLimit;
}

bool rowsGone(size_t shownRows, const ReportList& list) {
  return list.rowCount() < shownRows;
}

BarShown shownProgress(const StatusBar& model) {
  const int64_t max = model.progressMax();
  if (max <= 0) return {};
  // Smallest whole divisor used that keeps the range within int: a maximum of 5,000,000,000 gives
  // 2 + 1 = 3 and a range of 1,666,666,666.
  const int64_t scale = max / INT_MAX + 1;
  return {static_cast<int>(max / scale),
          static_cast<int>(std::clamp<int64_t>(model.progressPosition(), 0, max) / scale)};
}

bool barMoves(int shown, int wanted, int range, int pixels, Refresh how) {
  if (shown == wanted) return false;
  if (how == Refresh::Full || shown < 0 || range <= 0) return true;
  // With range 1000 and 200 pixels, 11 to 12 stays at pixel 2, while 14 to 15 goes from 2 to 3.
  const auto fill = [&](int at) { return static_cast<int64_t>(at) * pixels / range; };
  return fill(shown) != fill(wanted);
}

void ModuleProgress::readStarts(int64_t size) {
  size_ = size;
  reading_ = true;
  walkFrom_ = size / 2;
  bar_.setProgressMax(size);
  // Set directly, because show() refuses to move backwards from the previous module's position.
  bar_.setProgressPosition(0);
}

void ModuleProgress::read(int64_t done) {
  if (!reading_ || size_ <= 0) return;
  show(std::clamp<int64_t>(done, 0, size_) * walkFrom_ / size_);
}

void ModuleProgress::walkStarts(int64_t size) {
  // The read of this module went before: the walk goes on from where it left the bar.
  const bool afterRead = reading_ && size == size_;
  reading_ = false;
  size_ = size;
  if (!afterRead) {
    walkFrom_ = 0;
    bar_.setProgressMax(size);
    bar_.setProgressPosition(0);
  }
  show(walkFrom_);
}

void ModuleProgress::walked(int64_t offset) {
  if (size_ <= 0) return;
  // For size 1000 after a read, walkFrom_ is 500, so offset 500 gives 500 + 500 * 500 / 1000 =
  // 750.
  show(walkFrom_ + std::clamp<int64_t>(offset, 0, size_) * (size_ - walkFrom_) / size_);
}

void ModuleProgress::show(int64_t position) {
  if (position > bar_.progressPosition()) bar_.setProgressPosition(position);
}

// Compares addresses only, so shown nodes may already be destroyed. Shown A B C against nodes A C
// D drops index 1 and appends from 2; shown B A against A B rebuilds from 0.
MirrorPlan planMirror(const std::vector<const TreeNode*>& shown,
                      const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  MirrorPlan plan;
  std::unordered_set<const TreeNode*> wanted;
  for (const auto& node : nodes) wanted.insert(node.get());
  size_t kept = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!wanted.contains(shown[i])) {
      plan.dropped.push_back(i);
    } else if (kept < nodes.size() && nodes[kept].get() == shown[i]) {
      ++kept;
    } else {
      plan.rebuild = true;
    }
  }
  plan.appendFrom = plan.rebuild ? 0 : kept;
  return plan;
}

const ReportList& focusedList(const TForm1& form) {
  return form.lvpatch.visible() ? form.lvpatch : form.lvdisplay;
}

PathCut cutPath(size_t length, size_t lastSeparator, int width, int ellipsis,
                const MeasurePart& measure) {
  if (measure(0, length) <= width) return {};
  if (lastSeparator != std::string_view::npos && lastSeparator > 0) {
    // The name is measured with its separator. At one pixel per unit, length 20, separator 12,
    // width 15 and ellipsis 1 leave room 15 - 8 - 1 = 6.
    const int room = width - measure(lastSeparator, length) - ellipsis;
    if (room >= 0) {
      // The longest start of the folders that fits beside the name.
      size_t keep = lastSeparator;
      while (keep > 0 && measure(0, keep) > room) --keep;
      return {false, keep, lastSeparator};
    }
  }
  size_t from = 0;
  while (from < length && measure(from, length) + ellipsis > width) ++from;
  return {false, 0, from};
}

size_t cutEnd(size_t length, int width, int ellipsis, const MeasurePart& measure) {
  if (measure(0, length) <= width) return length;
  size_t keep = length;
  while (keep > 0 && measure(0, keep) + ellipsis > width) --keep;
  return keep;
}

std::vector<FontChoice> toolbarFontChoices(int windowPixels, int smallest) {
  std::vector<FontChoice> choices = {{{}, windowPixels}};
  for (const std::string_view face :
       {"Liberation Sans Narrow", "Arial Narrow", "DejaVu Sans Condensed"}) {
    for (int pixels = windowPixels; pixels >= smallest; --pixels) {
      choices.push_back({face, pixels});
    }
  }
  return choices;
}

ToolbarFit fitToolbar(const std::vector<FontChoice>& choices, int slot,
                      const std::function<std::optional<int>(const FontChoice&)>& buttonWidth) {
  // Stays at choice 0 when every width comes back empty.
  ToolbarFit last{0, slot};
  for (size_t i = 0; i < choices.size(); ++i) {
    const std::optional<int> width = buttonWidth(choices[i]);
    if (!width) continue;
    if (*width <= slot) return {i, *width};
    last = {i, slot};
  }
  return last;
}

std::string shortcutText(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.control) text += "Ctrl+";
  if (shortcut.shift) text += "Shift+";
  if (shortcut.letter) text += shortcut.letter;
  if (shortcut.function) text += "F" + std::to_string(shortcut.function);
  return text;
}

std::string_view buttonTooltip(Button button, bool enabled) {
  if (!enabled || button == TBItem3 || button >= kButtonCount) return {};
  return kButtonCaptions[button];
}

}  // namespace qs
