#pragma once
// The window rules both faces apply: what a shown tree must do to match the model, when the
// lists take their rows in, what the progress bar shows, how often events are pumped, how
// the toolbar's captions fit, how a long path or status text is cut, when the popup opens,
// which list has the focus, and the boundary every event passes. Each face only makes its
// widgets and does what these answer, so the two windows cannot part on a rule.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "control/module_tree.h"
#include "control/status_bar.h"
#include "control/toolkit.h"
#include "module/report_list.h"

namespace qs {

class TForm1;

// ---- The event boundary

inline constexpr std::string_view kUnknownFailure = "An unexpected error occurred.";

// Runs a window event's handler, telling the toolkit first. A failure that escapes it is shown in
// the error box with its own text; `after` (the window's full refresh) runs either way, before the
// box. False when the box itself failed, which the face reports where it can.
bool runGuarded(Toolkit& toolkit, const std::function<void()>& handler,
                const std::function<void()>& after) noexcept;

// ---- Refresh timing

// How far a window is brought up to its models: before a box everything; before pending
// events run inside a walk, long lists may wait for their next turn.
enum class Refresh { Full, Live };

// Long lists are taken in no oftener than this while a walk pumps events.
inline constexpr int64_t kLiveListInterval = 250;
// While a walk pumps events, a list with more rows than this to put in order shows none
// until the next full refresh: ordering them would hold the pump up for a second or more.
inline constexpr size_t kLiveOrderLimit = 65536;

class ListRefresh {
 public:
  // Whether the lists take their rows in at this refresh (`now` in milliseconds); a full
  // refresh and the first one always do.
  bool takeRows(Refresh how, int64_t now);

 private:
  std::optional<int64_t> last_;
};

// A live refresh shows a list empty while it has too many rows to put in order.
bool rowsWait(Refresh how, const ReportList& list);
// A list shown with `shownRows` that holds fewer now shows none until its next turn: a walk
// emptied it, rows that are gone are never drawn, and the new ones wait for the turn that
// puts them in order.
bool rowsGone(size_t shownRows, const ReportList& list);

// ---- The pump behind Antifreeze

// Pending events run at most once every kPumpInterval milliseconds, for at most kPumpBudget.
// A handler starts just after the window's loop ran its events, so its first pump is due an
// interval later: a command shorter than that draws its end only, not a frame of its start
// that no screen would show before the end replaces it.
inline constexpr int64_t kPumpInterval = 10;
inline constexpr int64_t kPumpBudget = 5;

class PumpThrottle {
 public:
  bool due(int64_t now) const { return !last_ || now - *last_ >= kPumpInterval; }
  void pumped(int64_t now) { last_ = now; }
  void handlerStarts(int64_t now) { last_ = now; }

 private:
  std::optional<int64_t> last_;
};

// ---- The progress bar

// The bar's range and position as a control of int range shows them; an empty module shows
// an empty bar (never a busy one).
struct BarShown {
  int range = 1;
  int position = 0;
};
BarShown shownProgress(const StatusBar& model);
// Whether a bar `pixels` wide moves from `shown` to `wanted`: a live refresh moves it only
// once its fill grows by a pixel, as each move repaints it, which under load costs the pump
// more than the walk does between two pumps.
bool barMoves(int shown, int wanted, int range, int pixels, Refresh how);

// One module's bar, moving forward only: the read of its bytes fills the first half, the
// walk of its records the rest; a module that was never read piece by piece (mapped) gives
// the walk the whole bar.
class ModuleProgress {
 public:
  explicit ModuleProgress(StatusBar& bar) : bar_(bar) {}
  void readStarts(int64_t size);
  void read(int64_t done);
  void walkStarts(int64_t size);
  void walked(int64_t offset);

 private:
  void show(int64_t position);
  StatusBar& bar_;
  int64_t size_ = 0;
  int64_t walkFrom_ = 0;  // where the walk's part of the bar begins
  bool reading_ = false;
};

// ---- The shown tree

// What a shown level of the tree does to match its nodes: drop the shown entries at
// `dropped` (ascending), then, when `rebuild`, drop the rest as well; then add the nodes
// from `appendFrom` on at the end. Nodes only ever come at the end or go, so the items of
// the nodes that stay are kept.
struct MirrorPlan {
  std::vector<size_t> dropped;
  bool rebuild = false;
  size_t appendFrom = 0;
};
MirrorPlan planMirror(const std::vector<const TreeNode*>& shown,
                      const std::vector<std::unique_ptr<TreeNode>>& nodes);
// The model only ever expands; what the user folds by hand stays folded.
inline bool expandShown(const TreeNode& node, bool shownExpanded) {
  return node.expanded && !shownExpanded;
}

// ---- The popup

// The tree's popup opens on the release of a right press made on the tree, inside it (a
// popup that opened on the press would take the release of a hand that moved a little as a
// choice of the item under it), and on the keyboard's popup keys.
class PopupGesture {
 public:
  void pressed() { pressed_ = true; }
  bool released(bool inside) {
    const bool open = pressed_ && inside;
    pressed_ = false;
    return open;
  }

 private:
  bool pressed_ = false;
};

// ---- Focus

// The list the window gives the focus to, at start and after each box: the one in sight.
const ReportList& focusedList(const TForm1& form);

// ---- Fitting texts

// A measuring function: the width of a part of the text, from `from` up to `to`.
using MeasurePart = std::function<int(size_t from, size_t to)>;

// A path too long for its place, cut in the middle of its folders so that the file name,
// the part that tells modules apart, stays whole: the first `keep` units, the ellipsis, and
// the units from `resume` on. When not even the file name fits, keep is 0 and resume the
// first unit of its end that fits after the ellipsis. Whole when `whole`.
struct PathCut {
  bool whole = true;
  size_t keep = 0;
  size_t resume = 0;
};
PathCut cutPath(size_t length, size_t lastSeparator, int width, int ellipsis,
                const MeasurePart& measure);
// The same for a text of bytes or of 16-bit units, whose last '\\' or '/' it finds.
template <typename Text>
PathCut cutPath(const Text& path, int width, int ellipsis, const MeasurePart& measure) {
  size_t last = Text::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') last = i;
  }
  return cutPath(path.size(), last, width, ellipsis, measure);
}
// How many units of a text fit before a trailing ellipsis in `width`; the whole length when
// it fits as it is.
size_t cutEnd(size_t length, int width, int ellipsis, const MeasurePart& measure);

// ---- The toolbar's captions

// A face for the captions: the window's own (no face) or a narrow one, at a size in pixels.
struct FontChoice {
  std::string_view face;
  int pixels = 0;
};
// In the order they are tried: the window's font, then each narrow face from the window's
// size down to `smallest`.
std::vector<FontChoice> toolbarFontChoices(int windowPixels, int smallest);
struct ToolbarFit {
  size_t choice = 0;  // into the choices
  int buttonWidth = 0;
};
// The first choice in which the widest button (`buttonWidth`: caption, picture and frame;
// nothing when the system lacks the face) fits `slot`; when none fits, the last that the
// system has, at `slot`, where the captions are cut.
ToolbarFit fitToolbar(const std::vector<FontChoice>& choices, int slot,
                      const std::function<std::optional<int>(const FontChoice&)>& buttonWidth);

}  // namespace qs
