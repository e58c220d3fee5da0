#pragma once
// Drives a running QSPatcher.exe from another process, as a user would: presses its
// toolbar buttons, opens the tree's popup with a real right click, answers its message
// boxes and dialogs, and reads back what its controls show. Messages that carry pointers
// get their buffers in the window's process.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/buttons.h"

namespace qs::test::win {

// A message box or dialog of the window's process, found by its caption.
struct Box {
  HWND handle = nullptr;
  std::string caption;
  std::string text;  // the message of a box
};

struct TreeItem {
  std::string text;
  int image = -1;
  int selectedImage = -1;
  bool selected = false;
  int depth = 0;
};

// How the window answered while a command ran: the status texts it showed, in order and
// each once, and the longest wait between two answers, in milliseconds.
struct Liveness {
  std::vector<std::string> texts;
  std::vector<bool> buttonsFirstSeen;  // with the first text that was not empty
  // The progress bar's positions as read during the run, each change once.
  std::vector<int> progress;
  int answers = 0;
  double longestGap = 0;
  double elapsed = 0;  // until the box answered
};

class WindowDriver {
 public:
  // Starts `program` in `folder` (its own folder when empty), with these environment
  // variables set over this process's and these arguments (each quoted), and waits for
  // its window.
  explicit WindowDriver(const std::string& program, const std::string& folder = {},
                        const std::vector<std::pair<std::string, std::string>>& environment = {},
                        const std::vector<std::string>& arguments = {});
  ~WindowDriver();
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  HWND form() const { return form_; }
  HWND control(int id) const { return GetDlgItem(form_, id); }
  DWORD processId() const { return process_.dwProcessId; }

  // Drops these paths onto the window at `at` (its client area), as the shell does: a
  // DROPFILES block of ANSI names in the window's process, handed over by WM_DROPFILES.
  void dropFiles(const std::vector<std::string>& paths, POINT at);
  // A left click on a toolbar button, at its middle.
  void click(Button button);
  std::vector<bool> buttonStates();
  std::string tooltipOf(Button button);
  // In the toolbar's client area.
  RECT buttonRect(Button button);
  POINT buttonMiddle(Button button);

  std::vector<TreeItem> tree();
  std::vector<std::string> treeTexts();
  // A real right click on the tree's row `row` (top-down, every row shown), or on the empty
  // area under the rows when row is -1; then the popup's item `item` (0 or 1) is chosen
  // with the keyboard, or the popup is closed when item is -1. False when no popup opened.
  bool popup(int row, int item);
  // A right press on row `row`, a drift of the hand by (dx, dy) in small moves, and the
  // release; true when a popup was open before the release.
  bool rightPressDrift(int row, int dx, int dy);
  bool popupShown(int ms = 5000);
  // A real left click on row `row` of the tree, which selects it and gives it the focus.
  void clickRow(int row);
  // Closes an open popup with Escape.
  void closePopup();
  // A key of the keyboard pressed and let go in the window, with Ctrl and Shift as given.
  void key(WORD virtualKey, bool control = false, bool shift = false);
  // The control that has the window's keyboard focus.
  HWND focus();
  // The text of the tooltip that shows once the pointer rests at `client` of `control`;
  // empty when none shows.
  std::string tooltipAt(HWND control, POINT client, int ms = 2000);
  // The toolbar's hot button (its index), or -1.
  int hotButton();
  // Where the tree draws the text of row `row` (as popup counts them), in its client area.
  std::optional<RECT> treeRowText(int row);
  // Where a list draws the first cell of a row, in its client area.
  RECT listCell(int listId, int row);
  // What the screen shows of `window`'s client area in `rect` (screen places when window is
  // null), as RGB bytes.
  std::string pixels(HWND window, const RECT& rect);

  // Rows of a list, cells joined by "|".
  std::vector<std::string> rows(int listId);
  bool visible(int id) const;
  std::string statusText();
  int progressPosition();
  int progressMax();

  // Reads the status text over and over, each read sent once the last is answered, until a
  // box with this caption shows and answers too (its own loop takes sent messages).
  Liveness watchUntilBox(const std::string& caption, int ms = 120000);
  // Waits for a box or dialog of the process with this caption; nullopt after `ms`.
  std::optional<Box> waitForBox(const std::string& caption, int ms = 20000);
  // Presses the box's button with this id (IDOK, IDYES, IDNO, IDCANCEL) and waits until
  // the box has gone.
  void press(const Box& box, int buttonId);
  // Answers the open-file dialog: goes to `folder`, chooses `names` in it, presses OK.
  void chooseFiles(const std::string& folder, const std::vector<std::string>& names);
  // Answers the folder dialog with `folder` selected.
  void chooseFolder(const std::string& folder);
  // No box, dialog or popup of the process is open.
  bool idle();
  // Waits until every command posted to the window so far has ended and no box is open;
  // false after `ms`. A sent probe would not do: the window answers sent messages before
  // it takes the posted clicks.
  bool waitIdle(int ms = 30000);
  // Asks the window to close; true when the process ended within `ms`.
  bool close(int ms = 20000);
  bool exited(int ms);
  // The window, frame and caption included, as a 24-bit PNG.
  bool screenshot(const std::string& path);

 private:
  LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // A buffer in the window's process.
  uintptr_t remote(size_t bytes);
  void put(uintptr_t at, const void* data, size_t bytes);
  void get(uintptr_t at, void* data, size_t bytes);

  PROCESS_INFORMATION process_{};
  // While watchUntilBox runs: what it fills and when the window last answered.
  struct Watch {
    Liveness* seen = nullptr;
    std::chrono::steady_clock::time_point lastAnswer;
  };
  Watch watch_;
  UINT syncMessage_ = 0;
  LPARAM syncs_ = 0;
  HWND form_ = nullptr;
  uintptr_t buffer_ = 0;
  size_t bufferSize_ = 0;
};

// Top-level windows of a process with a class name.
std::vector<HWND> windowsOf(DWORD processId, const char* className);
std::string windowText(HWND window);
std::string className(HWND window);

}  // namespace qs::test::win
