#pragma once
// Form1 on Windows: the fixed 546 x 483 client area (at 96 dots per inch; every length
// scales by the system's dpi / 96) over TForm1, with the toolbar, the module tree, the two
// virtual report lists of the lower pane and the status bar with its progress bar. It
// holds no state of its own beyond the controls: refresh() brings every control up to its
// model, and every event enters the form through run(), at the form's boundary, which shows
// a failure in the error box and refreshes the window either way.

#include <windows.h>

#include <functional>
#include <memory>

#include "control/form.h"
#include "ui_win32/form_context.h"
#include "ui_win32/module_tree_view.h"
#include "ui_win32/report_list_view.h"
#include "ui_win32/status_bar_view.h"
#include "ui_win32/toolbar.h"
#include "ui_win32/win32_toolkit.h"

namespace qs::win {

class MainWindow {
 public:
  MainWindow(TForm1& form, Win32Toolkit& toolkit, HINSTANCE instance);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Runs FormCreate, then shows the window centred; false when the window could not be made.
  bool start(int show);
  // Paths given on the command line or dropped onto the window (WM_DROPFILES), made
  // absolute, to the form's rule.
  void addPaths(const std::vector<std::string>& paths);
  void refresh(Refresh how = Refresh::Full);
  HWND handle() const { return context_.form; }
  // The dots per inch every length is scaled by.
  int dpi() const { return context_.dpi; }
  // The message loop's keys: true when `message` was a command's key and ran it.
  bool translateKey(MSG& message);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT notify(const NMHDR& header, LPARAM lParam);

  void run(const std::function<void()>& handler) noexcept;
  void sync(LPARAM cookie);
  void click(Button which);
  void focusList();

  TForm1& form_;
  Win32Toolkit& toolkit_;
  FormContext context_;
  Toolbar toolbar_;
  ModuleTreeView tree_;
  ReportListView lvdisplay_;
  ReportListView lvpatch_;
  StatusBarView statusBar_;
  ListRefresh listRefresh_;
  UINT syncMessage_ = 0;
  int runDepth_ = 0;        // handlers under way, one inside another's pump or box
  LPARAM pendingSync_ = 0;  // a sync taken during a handler, answered once it ends
};

}  // namespace qs::win
