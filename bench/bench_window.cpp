// What the window costs a scan: "Scan Modules" over one generated module of about 100 MB,
// clicked in the real window, against the same command of the same form with no window
// (a toolkit whose pump has nothing to run). The window's time runs until what the click
// left queued is done too: the repaints and the lists' layouts, and on an X server until
// the server has drawn them. Both with the file in the system's cache, one after the
// other, so that both see the same machine.
//   bench_window [--size MB] [--seed N] [--text BYTES] [--mix usual|small] [--repeat N]
//                [--platform offscreen|xcb] [--work DIR]
// --text bounds a book's text (default 8000); small texts make many small records, as
// does --mix small. --platform xcb shows the window on the X server of $DISPLAY.
// Last line: "bench window ratio R" (offscreen) or "bench window_xcb ratio R", R = window
// time / no-window time (medians).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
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

// Counts every event the application delivers, to tell when the queue has run dry.
class EventCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent*) override {
    ++events;
    return false;
  }
  uint64_t events = 0;
};

// Pumps until a pass delivers no event: the repaints, layouts and timers of no delay a
// click leaves queued, and on an X server its answers to what was drawn (sync() waits
// until the server has handled every request sent).
void settle(const EventCounter& counter) {
  const auto start = Clock::now();
  for (uint64_t seen = counter.events - 1; seen != counter.events;) {
    seen = counter.events;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QGuiApplication::sync();
    if (Clock::now() - start > std::chrono::seconds(30)) {
      throw std::runtime_error("the window kept handling events for 30 s after a scan");
    }
  }
}

template <typename Click>
double timeScan(Click click) {
  const auto start = Clock::now();
  click();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int run(int argc, char** argv) {
  const Args args =
      Args::parse(argc, argv, {"size", "seed", "text", "mix", "repeat", "platform", "work"});
  const uint64_t megabytes = args.number("size", 100);
  const auto repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 9)));
  const std::string work = args.text("work", ".");

  Answers answers;
  answers.module = work + "/bench_window.esp";
  ModuleMix mix = namedMix(args.text("mix", "usual"), megabytes * 1000 * 1000,
                           static_cast<uint32_t>(args.number("seed", 1)));
  if (args.options.count("text") != 0) {
    mix.maxTextBytes = static_cast<int>(args.number("text", 8000));
    mix.minTextBytes = -1;
  }
  writeModuleFile(answers.module, mix);

  const std::string platform = args.text("platform", "offscreen");
  if (platform != "offscreen" && platform != "xcb") {
    throw std::invalid_argument("--platform: offscreen or xcb, not " + platform);
  }
  if (platform == "xcb" && qgetenv("DISPLAY").isEmpty()) {
    throw std::runtime_error("--platform xcb: no X server in DISPLAY");
  }
  qputenv("QT_QPA_PLATFORM", platform.c_str());
  ui::Application application(argc, argv);
  EventCounter counter;
  application.installEventFilter(&counter);
  test::FakeRegistry registry;

  NoWindowToolkit quiet(answers);
  TForm1 headless(quiet, {systemFileSystem(), registry, referenceFilePath()});
  headless.FormCreate();
  headless.click(TBItem1);

  WindowToolkit shown(answers);
  TForm1 form(shown, {systemFileSystem(), registry, referenceFilePath()});
  ui::MainWindow window(form, shown);
  window.start();
  settle(counter);
  window.button(TBItem1)->click();
  settle(counter);
  if (headless.lvref.rows.empty() || form.lvref.rows.empty()) {
    throw std::runtime_error("QSScripts.dat was not found beside the program");
  }

  auto scanHeadless = [&] { headless.click(TBItem4); };
  uint64_t queuedEvents = 0;
  std::vector<double> queued;  // of the window's time: after the click handler returned
  auto scanInWindow = [&] {
    window.button(TBItem4)->click();
    const uint64_t before = counter.events;
    queued.push_back(timeScan([&] { settle(counter); }));
    queuedEvents = counter.events - before;
  };
  // Warm the cache and both code paths before anything is timed.
  timeScan(scanHeadless);
  timeScan(scanInWindow);
  std::vector<double> bare;
  std::vector<double> windowed;
  shown.pumps = 0;
  queued.clear();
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
  std::printf(
      "Scan Modules, the window: %8.1f ms (median of %d, on %s, until nothing is queued; "
      "%lld pump calls a scan)\n",
      windowMs, repeat, platform.c_str(), shown.pumps / repeat);
  std::printf("  of which queued work:    %8.1f ms (median; %llu events after the click)\n",
              median(queued), static_cast<unsigned long long>(queuedEvents));
  std::printf("rows shown after the scan: %zu books in lvdisplay, %zu in lvpatch\n",
              form.lvdisplay.rowCount(), form.lvpatch.rowCount());
  std::printf("bench %s ratio %.2f\n", platform == "xcb" ? "window_xcb" : "window",
              windowMs / bareMs);
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_window", argc, argv, qs::bench::run);
}
