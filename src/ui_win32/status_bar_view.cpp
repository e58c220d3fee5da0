/*
 * Lays a progress bar over the first panel of a status bar and brings both up to their model.
 * create must run first, as refresh measures the windows it made. refresh compares the model with
 * what was last sent and passes on the differences, so a call that finds nothing new leaves the
 * controls alone.
 */
#include "ui_win32/status_bar_view.h"

#include <commctrl.h>

#include <algorithm>

#include "control/form_layout.h"
#include "ui_win32/control_ids.h"

namespace qs::win {

void StatusBarView::create() {
  statusBar_ = context_.create(STATUSCLASSNAMEA, "mxStatusBar1",
                               WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, 0,
                               kStatusTop, kClientWidth, kStatusHeight, kStatusBarId);
  // The last panel runs to the window's edge, where it is cut.
  int parts[2] = {context_.px(kProgressWidth), -1};
  SendMessageA(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SendMessageA(statusBar_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(""));
  RECT part{};
  // The panel's rectangle exists once SB_SETPARTS is done. It is in the status bar's own
  // coordinates, which fit the progress bar as its child.
  SendMessageA(statusBar_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  progress_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, part.left,
                              part.top, part.right - part.left, part.bottom - part.top, statusBar_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)),
                              context_.instance, nullptr);
}

void StatusBarView::refresh(Refresh how) {
  const BarShown bar = shownProgress(model_);
  // A new range forgets the position, so barMoves is not asked about a position from the old
  // range.
  if (bar.range != shownRange_) {
    SendMessageA(progress_, PBM_SETRANGE32, 0, bar.range);
    shownRange_ = bar.range;
    shownPosition_ = -1;
  }
  RECT place{};
  GetClientRect(progress_, &place);
  if (barMoves(shownPosition_, bar.position, bar.range, place.right - place.left, how)) {
    SendMessageA(progress_, PBM_SETPOS, static_cast<WPARAM>(bar.position), 0);
    shownPosition_ = bar.position;
  }
  if (model_.text() == text_) return;
  // Kept uncut, so that the comparison above is with the model's text and not the fitted one.
  text_ = model_.text();
  RECT part{};
  SendMessageA(statusBar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
  RECT client{};
  GetClientRect(statusBar_, &client);
  // With a panel from 150 to 700, a client area 600 wide and a margin of 6, the text gets 444
  // pixels.
  const int width = std::min(part.right, client.right) - part.left - context_.px(6);
  const HDC dc = GetDC(statusBar_);
  // A tab before the text centres it in its panel.
  const std::string shown = "\t" + fitEnd(dc, context_.font, untilZero(text_), width);
  ReleaseDC(statusBar_, dc);
  SendMessageA(statusBar_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(shown.c_str()));
}

}  // namespace qs::win
