// Starts an unpacked QSPatcher.exe and checks that it comes up without a box: it found
// QSScripts.dat beside it (or it would say "Error when loading data.."). Then reads the
// product and version that both programs show in their file properties.
// Usage: qs_dist_check PATH\QSPatcher.exe VERSION PATH\qspatch.exe

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "window_driver.h"

namespace {

std::string versionValue(const char* program, const char* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(program, &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(program, 0, size, block.data())) return {};
  const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
      length == 0) {
    return {};
  }
  return std::string(value, strnlen(value, length));
}

bool versionsHold(const char* program, const std::string& version) {
  const std::string product = versionValue(program, "ProductName");
  const std::string productVersion = versionValue(program, "ProductVersion");
  const std::string fileVersion = versionValue(program, "FileVersion");
  if (product == "QS Patcher" && productVersion == version && fileVersion == version) return true;
  std::fprintf(stderr,
               "qs_dist_check: %s gives product \"%s\" version \"%s\" file version \"%s\"\n",
               program, product.c_str(), productVersion.c_str(), fileVersion.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qs_dist_check PATH\\QSPatcher.exe VERSION PATH\\qspatch.exe\n");
    return 2;
  }
  if (!versionsHold(argv[1], argv[2]) || !versionsHold(argv[3], argv[2])) return 1;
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
