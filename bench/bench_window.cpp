// What the window costs a scan: "Scan Modules" over one generated module of about 100 MB,
// clicked in the real window on the offscreen platform, against the same command of the
// same form with no window (a toolkit whose pump has nothing to run). Both with the file
// in the system's cache, one after the other, so that both see the same machine.
//   bench_window [--size MB] [--seed N] [--text BYTES] [--repeat N] [--work DIR]
// --text bounds a book's text (default 8000); small texts make many small records.
// Last line: "bench window ratio R", R = window time / no-window time (medians).
#include <QApplication>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "bench_args.h"
#include "control/form.h"
#include "module/reference_file.h"
#include "module_generator.h"
#include "platform/file_system.h"
#include "support/fake_registry.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/qt_toolkit.h"

namespace qs::bench {
namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// What both toolkits answer alike: the module for the open-file dialog, boxes counted.
struct Answers {
  std::string module;
  int boxes = 0;
};

// The boxes, which would wait for a hand, are counted, not shown; the open-file dialog
// picks the module. Over either the plain toolkit or the window's real one.
template <typename Base>
class AnsweringToolkit : public Base {
 public:
  explicit AnsweringToolkit(Answers& answers) : answers_(answers) {}
  void showPlain(std::string_view) override { ++answers_.boxes; }
  void showInformation(std::string_view) override { ++answers_.boxes; }
  Answer confirm(std::string_view) override { return Answer::No; }
  void showError(std::string_view) override { ++answers_.boxes; }
  std::optional<std::vector<std::string>> openFiles(const std::string&) override {
    return std::vector<std::string>{answers_.module};
  }
  bool browseFolder(std::string&) override { return false; }

 private:
  Answers& answers_;
};

class NoWindowToolkit final : public AnsweringToolkit<Toolkit> {
 public:
  using AnsweringToolkit::AnsweringToolkit;
  void pumpEvents() override {}
};

// The real pump and the real window.
class WindowToolkit final : public AnsweringToolkit<ui::QtToolkit> {
 public:
  using AnsweringToolkit::AnsweringToolkit;
  void pumpEvents() override {
    ++pumps;
    QtToolkit::pumpEvents();
  }
  long long pumps = 0;
};

template <typename Click>
double timeScan(Click click) {
  const auto start = Clock::now();
  click();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int run(int argc, char** argv) {
  const Args args = Args::parse(argc, argv, {"size", "seed", "text", "repeat", "work"});
  const uint64_t megabytes = args.number("size", 100);
  const auto repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 9)));
  const std::string work = args.text("work", ".");

  Answers answers;
  answers.module = work + "/bench_window.esp";
  ModuleMix mix;
  mix.targetBytes = megabytes * 1000 * 1000;
  mix.seed = static_cast<uint32_t>(args.number("seed", 1));
  mix.maxTextBytes = static_cast<int>(args.number("text", 8000));
  writeModuleFile(answers.module, mix);

  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::Application application(argc, argv);
  test::FakeRegistry registry;

  NoWindowToolkit quiet(answers);
  TForm1 headless(quiet, {systemFileSystem(), registry, referenceFilePath()});
  headless.FormCreate();
  headless.click(TBItem1);

  WindowToolkit shown(answers);
  TForm1 form(shown, {systemFileSystem(), registry, referenceFilePath()});
  ui::MainWindow window(form, shown);
  window.start();
  QApplication::processEvents();
  window.button(TBItem1)->click();
  if (headless.lvref.rows.empty() || form.lvref.rows.empty()) {
    throw std::runtime_error("QSScripts.dat was not found beside the program");
  }

  auto scanHeadless = [&] { headless.click(TBItem4); };
  auto scanInWindow = [&] { window.button(TBItem4)->click(); };
  // Warm the cache and both code paths before anything is timed.
  timeScan(scanHeadless);
  timeScan(scanInWindow);
  std::vector<double> bare;
  std::vector<double> windowed;
  shown.pumps = 0;
  for (int i = 0; i < repeat; ++i) {
    bare.push_back(timeScan(scanHeadless));
    windowed.push_back(timeScan(scanInWindow));
  }
  if (headless.lvpatch.rowCount() != 1 || form.lvpatch.rowCount() != 1 ||
      form.lvpatch.cell(0, 1) != "Yes") {
    throw std::runtime_error("the scans did not both find the module needing a patch");
  }
  const double bareMs = median(bare);
  const double windowMs = median(windowed);
  std::printf("Scan Modules, no window:  %8.1f ms (median of %d)\n", bareMs, repeat);
  std::printf("Scan Modules, the window: %8.1f ms (median of %d; %lld pump calls a scan)\n",
              windowMs, repeat, shown.pumps / repeat);
  std::printf("rows shown after the scan: %zu books in lvdisplay, %zu in lvpatch\n",
              form.lvdisplay.rowCount(), form.lvpatch.rowCount());
  std::printf("bench window ratio %.2f\n", windowMs / bareMs);
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_window", argc, argv, qs::bench::run);
}
