/*
 * Shows message boxes and file dialogs for the form and runs the message queue during long work.
 * Boxes and dialogs follow one path: the window is refreshed, the modal call blocks, then the
 * afterBox function runs. attach supplies the owner and both functions; until then refreshes and
 * afterBox calls do nothing and boxes have no owner.
 */
#include "ui_win32/win32_toolkit.h"

#include <commdlg.h>
#include <shlobj.h>

#include <string>

namespace qs::win {

namespace {

// Holds several hundred chosen files; a larger choice is reported, never cut short.
constexpr DWORD kOpenBufferSize = 1 << 20;

// Pairs of label and pattern, each ended by a zero. The literal's own final zero makes the second
// one that closes the list.
constexpr char kOpenFilter[] = "TES Modules (*.esp;*.ess)\0*.esp;*.ess\0All Files (*.*)\0*.*\0";

// `data` is the folder string browseFolder passed in. The start folder can be selected once the
// dialog is initialized, and an item with no file system path clears the status line.
int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const auto* folder = reinterpret_cast<const std::string*>(data);
    if (!folder->empty()) {
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder->c_str()));
    }
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH] = {};
    if (!SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) path[0] = 0;
    SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

}  // namespace

void Win32Toolkit::attach(HWND owner, std::function<void(Refresh)> refresh,
                          std::function<void()> afterBox) {
  owner_ = owner;
  refresh_ = std::move(refresh);
  afterBox_ = std::move(afterBox);
}

void Win32Toolkit::refreshWindow(Refresh how) {
  if (refresh_) refresh_(how);
}

void Win32Toolkit::boxClosed() {
  if (afterBox_) afterBox_();
}

HWND Win32Toolkit::owner() const {
  // Before the window shows (the data file's box at start-up) a box stands on its own.
  return owner_ && IsWindowVisible(owner_) ? owner_ : nullptr;
}

// The text is cut at its first zero, so "ab\0cd" shows "ab". Without an owner, MB_TASKMODAL still
// blocks the thread's other top-level windows.
int Win32Toolkit::box(std::string_view text, const char* caption, UINT style) {
  refreshWindow();
  const std::string shown(text.substr(0, text.find('\0')));
  const int pressed =
      MessageBoxA(owner(), shown.c_str(), caption, style | (owner() ? 0 : MB_TASKMODAL));
  boxClosed();
  return pressed;
}

void Win32Toolkit::showPlain(std::string_view text) {
  box(text, std::string(kApplicationTitle).c_str(), MB_OK);
}

void Win32Toolkit::showInformation(std::string_view text) {
  box(text, "Information", MB_OK | MB_ICONINFORMATION);
}

Answer Win32Toolkit::confirm(std::string_view text) {
  return box(text, "Confirm", MB_YESNO | MB_ICONQUESTION) == IDYES ? Answer::Yes : Answer::No;
}

void Win32Toolkit::showError(std::string_view text) {
  box(text, std::string(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

// "C:\Data", "a.esp", "b.esp" and an empty string give C:\Data\a.esp and C:\Data\b.esp. The buffer
// must end in two zeros, because the byte after the first string decides whether it is a full path
// or a folder.
std::vector<std::string> Win32Toolkit::chosenFiles(const char* buffer) {
  std::vector<std::string> files;
  const std::string first(buffer);
  const char* next = buffer + first.size() + 1;
  if (*next == '\0') {
    if (!first.empty()) files.push_back(first);
    return files;
  }
  // A folder that is a drive's root ends in a backslash already.
  const std::string folder = !first.empty() && first.back() == '\\' ? first : first + '\\';
  while (*next != '\0') {
    const std::string name(next);
    files.push_back(folder + name);
    next += name.size() + 1;
  }
  return files;
}

std::optional<std::vector<std::string>> Win32Toolkit::openFiles(const std::string& initialFolder) {
  refreshWindow();
  // Zero-filled, so the dialog starts with no file name.
  std::string buffer(kOpenBufferSize, '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner();
  dialog.lpstrFilter = kOpenFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = kOpenBufferSize;
  dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                 OFN_ENABLESIZING;
  const bool chosen = GetOpenFileNameA(&dialog) != FALSE;
  boxClosed();
  if (!chosen) {
    // A cancelled dialog also returns FALSE, but without this error, and stays silent.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
      showError("Too many files were chosen at once; choose fewer.");
    }
    return std::nullopt;
  }
  return chosenFiles(buffer.c_str());
}

// `folder` is the start selection on entry and is overwritten on success alone; cancelling leaves
// it as it was.
bool Win32Toolkit::browseFolder(std::string& folder) {
  refreshWindow();
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner();
  info.pszDisplayName = name;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_SHAREABLE;
  info.lpfn = browseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&folder);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
  boxClosed();
  if (!chosen) return false;
  char path[MAX_PATH] = {};
  const bool isFolder = SHGetPathFromIDListA(chosen, path) != FALSE;
  // The item list belongs to the caller and is freed before either return below.
  CoTaskMemFree(chosen);
  if (!isFolder) return false;
  folder = path;
  return true;
}

void Win32Toolkit::handlerStarts() {
  pump_.handlerStarts(static_cast<int64_t>(GetTickCount64()));
}

// Returns at once unless the throttle says a pass is due.
void Win32Toolkit::pumpEvents() {
  if (!pump_.due(static_cast<int64_t>(GetTickCount64()))) return;
  refreshWindow(Refresh::Live);
  // A stream of messages must not stall the walk: at most kPumpBudget per pass.
  const uint64_t until = GetTickCount64() + static_cast<uint64_t>(kPumpBudget);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageA has taken WM_QUIT off the queue, so it is posted again. Leaving the loop keeps
    // this pass from fetching it once more.
    if (message.message == WM_QUIT) {
      // For the main loop, once the run is over.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    // Checked after dispatching, so a pass handles at least one waiting message.
    if (GetTickCount64() >= until) break;
  }
  // The clock is read anew, so the time spent in handlers counts.
  pump_.pumped(static_cast<int64_t>(GetTickCount64()));
}

}  // namespace qs::win
