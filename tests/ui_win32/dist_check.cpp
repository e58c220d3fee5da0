// Starts an unpacked QSPatcher.exe and checks that it comes up without a box: it found
// QSScripts.dat beside it (or it would say "Error when loading data..").
// Usage: qs_dist_check PATH\QSPatcher.exe

#include <windows.h>

#include <cstdio>

#include "window_driver.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qs_dist_check PATH\\QSPatcher.exe\n");
    return 2;
  }
  try {
    qs::test::win::WindowDriver window(argv[1]);
    if (!window.form() || !window.waitIdle(10000)) {
      for (HWND box : qs::test::win::windowsOf(window.processId(), "#32770")) {
        std::fprintf(stderr, "qs_dist_check: %s shows a box: %s\n", argv[1],
                     qs::test::win::windowText(GetDlgItem(box, 0xFFFF)).c_str());
      }
      return 1;
    }
    if (!window.close()) {
      std::fprintf(stderr, "qs_dist_check: %s did not close\n", argv[1]);
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qs_dist_check: %s\n", error.what());
    return 1;
  }
}
