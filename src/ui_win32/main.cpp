// QSPatcher.exe: the program a player starts on Windows. The form's logic is the one of
// the Linux window; this front end shows it with the system's own controls.

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "control/form.h"
#include "control/openmw_places.h"
#include "module/reference_file.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "ui_win32/main_window.h"
#include "ui_win32/win32_toolkit.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  // Lengths scale by the dpi themselves; the system must not stretch the window's bitmap.
  SetProcessDPIAware();
  // The folder browser is the shell's, which needs COM on this thread.
  const bool com = SUCCEEDED(OleInitialize(nullptr));
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC =
      ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  int status = 1;
  {
    qs::win::Win32Toolkit toolkit;
    qs::TForm1 form(toolkit, qs::systemServices(qs::unmappedFileSystem()));
    qs::win::MainWindow window(form, toolkit, instance);
    if (window.start(show)) {
      // The CRT's ANSI arguments, the code page every path of the window is in.
      window.addPaths(std::vector<std::string>(__argv + (__argc > 0 ? 1 : 0), __argv + __argc));
      MSG message{};
      while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (window.translateKey(message)) continue;
        // Tab moves between the controls that take it, as on a dialog.
        if (window.handle() && IsDialogMessageA(window.handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      status = static_cast<int>(message.wParam);
    }
  }
  if (com) OleUninitialize();
  return status;
}
