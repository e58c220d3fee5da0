/*
 * Runs the form's window: it builds the controls, turns window messages into calls on the form and
 * shows the form's state in the controls again. Button and menu commands, handed paths and
 * FormCreate go through run(), which guards against failures and counts how deeply such calls
 * nest. The window's user data leads from a message to the object, from WM_NCCREATE until
 * WM_NCDESTROY. The latter also clears context_.form, which later calls test before they touch the
 * window. start() must succeed before paths are added.
 */
#include "ui_win32/main_window.h"

#include <shellapi.h>

#include <algorithm>

#include "control/form_layout.h"
#include "ui_win32/control_ids.h"
#include "ui_win32/resource_ids.h"

namespace qs::win {

namespace {

// Without a sizing border or a maximize box the user cannot change the size that start() works
// out.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

MainWindow* windowOf(HWND window) {
  return reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

HICON programIcon(HINSTANCE instance, int width, int height) {
  return static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON, width, height, 0));
}

int screenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = std::max(96, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  return dpi;
}

}  // namespace

// The lambda in context_ and the window's user data keep `this`, so the object must stay at one
// address. The form's handle and font are still null here; start() brings both.
MainWindow::MainWindow(TForm1& form, Win32Toolkit& toolkit, HINSTANCE instance)
    : form_(form),
      toolkit_(toolkit),
      context_{instance, nullptr, screenDpi(), nullptr,
               [this](const auto& handler) { run(handler); }},
      toolbar_(context_),
      tree_(form, context_),
      lvdisplay_(form.lvdisplay, context_, false),
      lvpatch_(form.lvpatch, context_, true),
      statusBar_(form.mxStatusBar1, context_) {
  // Stays 0 if the registration fails; handle() tests for that, or it would take WM_NULL for the
  // sync message.
  syncMessage_ = RegisterWindowMessageA(kSyncMessage);
}

MainWindow::~MainWindow() {
  // The toolkit's callbacks hold `this`, so they go before anything they use is torn down.
  toolkit_.attach(nullptr, {}, {});
  // Destroys the controls too and, through WM_NCDESTROY, clears context_.form; the font is deleted
  // only after the controls that draw with it.
  if (context_.form) DestroyWindow(context_.form);
  if (context_.font) DeleteObject(context_.font);
}

bool MainWindow::start(int show) {
  const HINSTANCE instance = context_.instance;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &MainWindow::windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon =
      programIcon(instance, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  windowClass.hIconSm =
      programIcon(instance, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // A system colour stands for a class brush only as its index plus one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  if (!RegisterClassExA(&windowClass)) return false;

  // The layout's size is the client area's; the caption and border are added around it, which can
  // make left and top negative, hence the differences below.
  RECT frame{0, 0, context_.px(kClientWidth), context_.px(kClientHeight)};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;
  const std::string caption(kFormCaption);
  // `this` arrives in windowProc as lpCreateParams, and WM_NCCREATE sets context_.form before the
  // call returns; the result is therefore only tested.
  if (!CreateWindowExA(0, kFormClass, caption.c_str(), kFormStyle, left, top, width, height,
                       nullptr, nullptr, instance, this)) {
    return false;
  }
  DragAcceptFiles(context_.form, TRUE);
  // A negative height asks for the height of the characters without the line's inner leading: at
  // 144 dpi px(11) is 17, so -17. It must exist before the controls, because FormContext::create
  // sends it to them.
  context_.font = CreateFontA(-context_.px(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  toolbar_.create();
  tree_.create();
  lvdisplay_.create("lvdisplay", kDisplayListId, kBookColumnWidths);
  lvpatch_.create("lvpatch", kPatchListId, kPatchColumnWidths);
  statusBar_.create();
  // Attached only now, as both callbacks reach into controls that must already exist.
  toolkit_.attach(
      context_.form, [this](Refresh how) { refresh(how); }, [this] { focusList(); });
  refresh();
  run([this] { form_.FormCreate(); });
  ShowWindow(context_.form, show);
  UpdateWindow(context_.form);
  focusList();
  return true;
}

void MainWindow::focusList() {
  const HWND list = &focusedList(form_) == &form_.lvpatch ? lvpatch_.handle() : lvdisplay_.handle();
  // IsWindowVisible is also false while the form itself is hidden, so focus does not move before
  // ShowWindow.
  if (context_.form && IsWindowVisible(list)) SetFocus(list);
}

bool MainWindow::translateKey(MSG& message) {
  // A matching key is sent to the form as WM_COMMAND and takes the same way as a click; true tells
  // the message loop that the key is used up.
  return context_.form &&
         TranslateAcceleratorA(context_.form, toolbar_.accelerators(), &message) != 0;
}

void MainWindow::run(const std::function<void()>& handler) noexcept {
  // A handler that opens a box or pumps messages can let another command in, so runs nest.
  ++runDepth_;
  if (!runGuarded(toolkit_, handler, [this] { refresh(); })) {
    // The error box itself failed; nothing is left to tell it with.
    OutputDebugStringA("QSPatcher: a failure could not be shown\n");
  }
  // Only the outermost run answers a waiting sync. One that arrives at depth 1 is kept, then set
  // as the property when the depth falls to 0; a cookie of 0 counts as none waiting.
  if (--runDepth_ == 0 && pendingSync_) {
    const LPARAM cookie = pendingSync_;
    pendingSync_ = 0;
    sync(cookie);
  }
}

void MainWindow::sync(LPARAM cookie) {
  if (runDepth_ > 0) {
    pendingSync_ = cookie;
  } else if (context_.form) {
    SetPropA(context_.form, kSyncProperty, reinterpret_cast<HANDLE>(cookie));
  }
}

void MainWindow::addPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> handed;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    // The first call returns the size with the terminating zero, the second the length without it:
    // for C:\a.esp 9, then 8, to which the string is cut.
    const DWORD length = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    std::string full(length, '\0');
    const DWORD written =
        length == 0 ? 0 : GetFullPathNameA(path.c_str(), length, full.data(), nullptr);
    // The call failed, or the full path no longer fits the size asked for; the path goes on as it
    // was given.
    if (written == 0 || written >= length) {
      handed.push_back(path);
    } else {
      full.resize(written);
      handed.push_back(std::move(full));
    }
  }
  run([this, &handed] { form_.addHandedPaths(handed); });
}

void MainWindow::click(Button which) {
  run([this, which] { form_.click(which); });
  // A close asked for during the run waited for the run to end.
  if (form_.closeDue() && context_.form) DestroyWindow(context_.form);
}

void MainWindow::refresh(Refresh how) {
  if (!context_.form) return;
  toolbar_.refresh(form_.buttons);
  tree_.refresh();
  // Asked once for both lists, so that they take in their rows at the same turn.
  const bool rows = listRefresh_.takeRows(how, static_cast<int64_t>(GetTickCount64()));
  lvdisplay_.refresh(how, rows);
  lvpatch_.refresh(how, rows);
  statusBar_.refresh(how);
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->context_.form = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  MainWindow* self = windowOf(window);
  // Some messages come before WM_NCCREATE, and others could follow WM_NCDESTROY; neither has an
  // object to go to.
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  try {
    return self->handle(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's code.
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept in a local because WM_NCDESTROY clears the member and still needs the handle afterwards.
  const HWND window = context_.form;
  // A registered message gets its number at run time, so it cannot be a case of the switch.
  if (message == syncMessage_ && syncMessage_ != 0) {
    sync(lParam);
    return 0;
  }
  switch (message) {
    case WM_COMMAND: {
      const int command = LOWORD(wParam);
      if (command >= kFirstButtonCommand && command < kFirstButtonCommand + kButtonCount) {
        // Command 1003 is Button 2, as the ids count up from 1001.
        click(static_cast<Button>(command - kFirstButtonCommand));
      } else if (command == kRemoveSelectedCommand) {
        run([this] { form_.Removefromlist1Click(); });
      } else if (command == kRemoveAllCommand) {
        run([this] { form_.RemoveAll1Click(); });
      }
      return 0;
    }
    case WM_NOTIFY:
      return notify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
    case WM_DROPFILES: {
      const HDROP drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      // This index asks for the number of files instead of a name.
      const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        // Without a buffer the call returns the length less its zero; the + 1 below makes room for
        // that zero, which lands on the string's own terminator.
        std::string path(DragQueryFileA(drop, i, nullptr, 0), '\0');
        if (path.empty()) continue;
        path.resize(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1)));
        paths.push_back(std::move(path));
      }
      // The names are copied by now, so the system's memory is released before the form starts on
      // them.
      DragFinish(drop);
      addPaths(paths);
      return 0;
    }
    case WM_CLOSE:
      // During a run the module in hand finishes first; click() closes once the run has ended.
      if (form_.closeQuery()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Ends the loop in WinMain, whose exit status becomes this 0.
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      RemovePropA(window, kSyncProperty);
      context_.form = nullptr;
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      return DefWindowProcA(window, message, wParam, lParam);
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT MainWindow::notify(const NMHDR& header, LPARAM lParam) {
  LRESULT result = 0;
  // The first part that claims a notification ends the search; only the toolbar has a result of
  // its own to hand back.
  if (toolbar_.notify(header, lParam, result)) return result;
  if (tree_.notify(header, lParam)) return 0;
  if (lvdisplay_.notify(header, lParam)) return 0;
  lvpatch_.notify(header, lParam);
  return 0;
}

}  // namespace qs::win
