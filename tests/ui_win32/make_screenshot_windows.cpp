// Writes the README's picture of the Windows window: QSPatcher.exe under Wine after a scan
// of the same four sample modules as the Linux picture, driven as the window tests drive it.
// Usage: make_screenshot_windows OUT.png

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "support/sample_modules.h"
#include "ui_win32/control_ids.h"
#include "window_driver.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_screenshot_windows OUT.png\n");
    return 2;
  }
  try {
    // The tree shows full paths: a folder of a fixed name keeps the picture the same.
    const std::filesystem::path dir = "C:\\QS Patcher sample";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::vector<std::string> names;
    for (const std::filesystem::path& path : qs::test::writeSampleModules(dir)) {
      names.push_back(path.filename().string());
    }

    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    qs::test::win::WindowDriver window(
        (std::filesystem::path(self).parent_path() / "QSPatcher.exe").string());
    if (!window.form() || !window.waitIdle()) throw std::runtime_error("no window");
    window.click(qs::TBItem1);
    window.chooseFiles(dir.string(), names);
    if (!window.waitIdle()) throw std::runtime_error("the open-file dialog stayed");
    window.click(qs::TBItem4);
    const auto box = window.waitForBox("Information");
    if (!box) throw std::runtime_error("no result box");
    window.press(*box, IDOK);
    if (!window.waitIdle()) throw std::runtime_error("the box stayed");
    // No hot button or tooltip in the picture.
    SetCursorPos(0, 0);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
    PostMessageA(window.control(qs::win::kToolbarId), WM_MOUSELEAVE, 0, 0);
    Sleep(500);
    const bool written = window.screenshot(argv[1]);
    window.close();
    std::filesystem::remove_all(dir);
    if (!written) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::printf("make_screenshot_windows: wrote %s\n", argv[1]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_screenshot_windows: %s\n", error.what());
    return 1;
  }
}
