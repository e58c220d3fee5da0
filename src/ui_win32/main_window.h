#pragma once
// Form1 on Windows: the fixed 546 x 483 client area (at 96 dots per inch; every length
// scales by the system's dpi / 96) over TForm1, with the toolbar, the module tree, the two
// virtual report lists of the lower pane and the status bar with its progress bar. It
// holds no state of its own beyond the controls: refresh() brings every control up to its
// model, and every event enters the form through run(), which shows a failure in the error
// box and refreshes the window either way.

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/form.h"
#include "control/form_layout.h"
#include "ui_win32/path_elision.h"
#include "ui_win32/win32_toolkit.h"

namespace qs::win {

// Long lists are taken in no oftener than this while a walk pumps events.
inline constexpr uint64_t kLiveListInterval = 250;
// While a walk pumps events, a list with more rows than this to put in order shows none
// until the next full refresh: ordering them would hold the pump up for a second or more.
inline constexpr size_t kLiveOrderLimit = 65536;

inline constexpr std::string_view kUnknownFailure = "An unexpected error occurred.";

class MainWindow {
 public:
  MainWindow(TForm1& form, Win32Toolkit& toolkit, HINSTANCE instance);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Runs FormCreate, then shows the window centred; false when the window could not be made.
  bool start(int show);
  void refresh(Win32Toolkit::Refresh how = Win32Toolkit::Refresh::Full);
  HWND handle() const { return window_; }
  // The dots per inch every length is scaled by.
  int dpi() const { return dpi_; }

 private:
  struct Shown {
    const TreeNode* node = nullptr;
    HTREEITEM item = nullptr;
    std::string text;
    int image = -1;
    int selectedImage = -1;
    bool expanded = false;
    std::vector<Shown> children;
  };

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK treeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data);
  static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT treeMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT notify(const NMHDR& header, LPARAM lParam);

  void run(const std::function<void()>& handler) noexcept;
  void sync(LPARAM cookie);
  void click(Button which);
  void popupCommand(void (TForm1::*command)());

  int px(int length) const { return MulDiv(length, dpi_, 96); }
  void createControls();
  void createToolbar();
  void createTree();
  HWND createList(int id, const std::vector<std::pair<const char*, int>>& columns);
  void createStatusBar();
  HIMAGELIST pictureList(int resource, int first, int count) const;

  void refreshTree();
  void reconcile(HTREEITEM parent, std::vector<Shown>& shown,
                 const std::vector<std::unique_ptr<TreeNode>>& nodes);
  void fillItem(Shown& shown, const TreeNode& node);
  void forget(const Shown& shown);
  TreeNode* nodeOf(HTREEITEM item) const;
  TreeNode* nodeAt(POINT client) const;
  void refreshList(HWND list, const ReportList& model, uint64_t& revision, bool rows, bool live);
  void refreshStatusBar(bool live);
  // The cell's text, or as it is drawn: a path in lvpatch cut to its column.
  std::string cellText(HWND list, const ReportList& model, int row, int column) const;
  // A node's whole text, or as it is drawn: cut to the tree's width.
  std::string nodeText(HTREEITEM item) const;
  std::string fitPath(HWND control, std::string_view path, int width) const;

  TForm1& form_;
  Win32Toolkit& toolkit_;
  HINSTANCE instance_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT buttonFont_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND tree_ = nullptr;
  HWND lvdisplay_ = nullptr;
  HWND lvpatch_ = nullptr;
  HWND statusBar_ = nullptr;
  HWND progress_ = nullptr;
  std::array<HIMAGELIST, 4> imageLists_{};
  std::vector<Shown> shownTree_;
  std::unordered_map<HTREEITEM, const TreeNode*> nodes_;
  std::string statusText_;
  int64_t progressScale_ = 1;
  uint64_t buttonsRevision_ = 0;
  uint64_t treeRevision_ = 0;
  uint64_t displayRevision_ = 0;
  uint64_t patchRevision_ = 0;
  // A list's shown revision while its rows wait for a full refresh; no model reaches it.
  static constexpr uint64_t kRowsDeferred = UINT64_MAX;
  int shownRange_ = -1;  // the progress bar's, as last set
  int shownPosition_ = -1;
  uint64_t lastListRefresh_ = 0;
  UINT syncMessage_ = 0;
  int runDepth_ = 0;        // handlers under way, one inside another's pump or box
  LPARAM pendingSync_ = 0;  // a sync taken during a handler, answered once it ends
  bool refreshing_ = false;
  // The tree or lvpatch is drawing, and asks for the texts it draws.
  bool treePainting_ = false;
  bool listPainting_ = false;
  bool firstRefresh_ = true;
  mutable std::string cellBuffer_;
  std::wstring wideBuffer_;
  mutable bool fitting_ = false;
};

}  // namespace qs::win
