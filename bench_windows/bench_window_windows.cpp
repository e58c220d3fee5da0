// What QSPatcher.exe costs a scan on Windows (run under Wine, on the session's display):
// "Scan Modules" over one generated module, clicked in the real window by the test driver
// from this process and timed until the result box shows, against the same command of the
// same form with no window (a toolkit whose pump has nothing to run) in this process. Also
// how long the window went without answering during its scans, and during patches of the
// same module: the driver reads the status text over and over, each read sent once the last
// is answered.
// Usage: bench_window_windows WORK_FOLDER [BOOKS (2300000, about 300 MB)] [REPEAT (3)]
// Last lines: "bench window-windows-scan-wait ratio R" and "bench window-windows-patch-wait
// ratio R" (R = the longest wait / 100 ms), then "bench window-windows ratio R".

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/form.h"
#include "module/reference_file.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "support/module_writer.h"
#include "ui_win32/window_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Boxes are counted, not shown; the open-file dialog picks the module.
class NoWindowToolkit final : public qs::Toolkit {
 public:
  explicit NoWindowToolkit(std::string module) : module_(std::move(module)) {}
  void showPlain(std::string_view) override { ++boxes; }
  void showInformation(std::string_view) override { ++boxes; }
  qs::Answer confirm(std::string_view) override { return qs::Answer::No; }
  void showError(std::string_view) override { ++boxes; }
  std::optional<std::vector<std::string>> openFiles(const std::string&) override {
    return std::vector<std::string>{module_};
  }
  bool browseFolder(std::string&) override { return false; }
  void pumpEvents() override {}
  int boxes = 0;

 private:
  std::string module_;
};

std::string programFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path().string();
}

int run(int argc, char** argv) {
  if (argc < 2) throw std::invalid_argument("usage: bench_window_windows WORK [BOOKS [REPEAT]]");
  const std::filesystem::path work = argv[1];
  const int books = argc > 2 ? std::atoi(argv[2]) : 2300000;
  const int repeat = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
  const std::filesystem::path folder = work / "bench_window_windows";
  std::filesystem::create_directories(folder);
  const std::string module = (folder / "one.esp").string();
  {
    const std::string bytes = qs::test::unscriptedBooks(books);
    std::ofstream(module, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto size = std::filesystem::file_size(module);

  NoWindowToolkit quiet(module);
  qs::TForm1 headless(quiet,
                      {qs::unmappedFileSystem(), qs::systemRegistry(), qs::referenceFilePath()});
  headless.FormCreate();
  headless.click(qs::TBItem1);
  auto scanHeadless = [&] {
    const auto start = Clock::now();
    headless.click(qs::TBItem4);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };

  qs::test::win::WindowDriver window(programFolder() + "\\QSPatcher.exe");
  if (!window.form() || !window.waitIdle()) throw std::runtime_error("no window");
  window.click(qs::TBItem1);
  window.chooseFiles(folder.string(), {"one.esp"});
  if (!window.waitIdle()) throw std::runtime_error("the open-file dialog stayed");
  double longestGap = 0;
  auto scanInWindow = [&] {
    window.click(qs::TBItem4);
    const qs::test::win::Liveness live = window.watchUntilBox("Information");
    longestGap = std::max(longestGap, live.longestGap);
    const auto box = window.waitForBox("Information", 1000);
    if (!box) throw std::runtime_error("no result box");
    window.press(*box, IDOK);
    if (!window.waitIdle()) throw std::runtime_error("the window stayed busy");
    return live.elapsed;
  };
  // Warm the cache and both code paths before anything is timed.
  scanHeadless();
  scanInWindow();
  longestGap = 0;
  std::vector<double> bare;
  std::vector<double> windowed;
  for (int i = 0; i < repeat; ++i) {
    bare.push_back(scanHeadless());
    windowed.push_back(scanInWindow());
  }
  if (headless.lvpatch.rowCount() != 1 || headless.lvpatch.cell(0, 1) != "Yes") {
    throw std::runtime_error("the scan without a window did not find the module to patch");
  }
  // Each patch after a scan of the module as it was made, its backup removed first so that no
  // question is asked.
  const std::string pristine = module + ".pristine";
  std::filesystem::copy_file(module, pristine, std::filesystem::copy_options::overwrite_existing);
  double patchGap = 0;
  for (int i = 0; i < repeat; ++i) {
    // Removed first: the runtime's copy over an existing file fails under Wine.
    std::filesystem::remove(module);
    std::filesystem::copy_file(pristine, module);
    std::filesystem::remove(module + ".bak");
    scanInWindow();
    window.click(qs::TBItem5);
    const qs::test::win::Liveness live = window.watchUntilBox("Information");
    patchGap = std::max(patchGap, live.longestGap);
    const auto box = window.waitForBox("Information", 1000);
    if (!box || box->text.find("have been patched") == std::string::npos) {
      throw std::runtime_error("no patch result box");
    }
    window.press(*box, IDOK);
    if (!window.waitIdle()) throw std::runtime_error("the window stayed busy");
  }
  window.close();
  const double bareMs = median(bare);
  const double windowMs = median(windowed);
  std::printf("module: %d books, %llu bytes\n", books, static_cast<unsigned long long>(size));
  std::printf("Scan Modules, no window:  %8.1f ms (median of %d)\n", bareMs, repeat);
  std::printf("Scan Modules, the window: %8.1f ms (median of %d, click until the result box)\n",
              windowMs, repeat);
  std::printf("longest wait for an answer: %.1f ms in a scan, %.1f ms in a patch\n", longestGap,
              patchGap);
  std::printf("bench window-windows-scan-wait ratio %.2f\n", longestGap / 100);
  std::printf("bench window-windows-patch-wait ratio %.2f\n", patchGap / 100);
  std::printf("bench window-windows ratio %.2f\n", windowMs / bareMs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 1;
  try {
    status = run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_window_windows: %s\n", error.what());
  }
  // Once the forms are gone: the one here holds the module open while it shows its rows.
  if (argc > 1) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(argv[1]) / "bench_window_windows", ignored);
  }
  return status;
}
