#pragma once
// mxStatusBar1 on Windows: panel 0 a smooth progress bar, panel 1 the status text, centred
// and cut with an ellipsis, as the form's rules (shownProgress, barMoves, cutEnd) answer.

#include <windows.h>

#include <string>

#include "control/presenter.h"
#include "control/status_bar.h"
#include "ui_win32/form_context.h"

namespace qs::win {

class StatusBarView {
 public:
  StatusBarView(const StatusBar& model, const FormContext& context)
      : model_(model), context_(context) {}

  void create();
  void refresh(Refresh how);

 private:
  const StatusBar& model_;
  const FormContext& context_;
  HWND statusBar_ = nullptr;
  HWND progress_ = nullptr;
  std::string text_;
  int shownRange_ = -1;
  int shownPosition_ = -1;
};

}  // namespace qs::win
