// What the window costs a scan: "Scan Modules" over one generated module of about 100 MB,
// clicked in the real window, against the same command of the same form with no window
// (a toolkit whose pump has nothing to run). The window's time runs until what the click
// left queued is done too: the repaints and the lists' layouts, and on an X server until
// the server has drawn them. Both with the file in the system's cache, one after the
// other, so that both see the same machine.
//   bench_window [--size MB] [--seed N] [--text BYTES] [--mix usual|small] [--repeat N]
//                [--platform offscreen|xcb] [--books N] [--work DIR]
// --text bounds a book's text (default 8000); small texts make many small records, as
// does --mix small. --books N makes a module of N books and nothing else instead (the Win32
// benchmark's: 2,300,000 are about 300 MB). --platform xcb shows the window on the X server
// of $DISPLAY.
// Then the longest wait for an answer while the window scans and while it patches the
// module: a thread posts an event stamped with its time whenever the last one was answered,
// and the window's thread, which only takes events when it pumps, answers it.
// Lines: "bench window[_xcb]_scan_wait ratio R" and "bench window[_xcb]_patch_wait ratio R",
// R = the longest wait of --repeat runs / 100 ms; last line: "bench window ratio R" (offscreen)
// or "bench window_xcb ratio R", R = window time / no-window time (medians).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "control/form.h"
#include "module/reference_file.h"
#include "module_generator.h"
#include "platform/file_system.h"
#include "support/fake_registry.h"
#include "support/module_writer.h"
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

// Input that arrives while the window works: an event posted from another thread as soon as
// the one before was answered, its delay measured when the window's thread takes it.
class Prober final : public QObject {
 public:
  Prober() {
    thread_ = std::thread([this] {
      while (!stop_) {
        if (answered_.exchange(false)) {
          posted_ = Clock::now().time_since_epoch().count();
          QCoreApplication::postEvent(this, new QEvent(kProbe));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~Prober() override {
    stop_ = true;
    thread_.join();
  }
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;
  // The longest delay since the last call, in milliseconds, the probe in flight taken in;
  // `began` when that wait began.
  double takeLongest(Clock::time_point* began = nullptr) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double longest = longest_;
    if (began != nullptr) *began = longestFrom_;
    longest_ = 0;
    return longest;
  }
  bool event(QEvent* event) override {
    if (event->type() != kProbe) return QObject::event(event);
    const Clock::time_point posted{Clock::duration(posted_)};
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
    if (waited > longest_) {
      longest_ = waited;
      longestFrom_ = posted;
    }
    answered_ = true;
    return true;
  }

 private:
  static constexpr auto kProbe = static_cast<QEvent::Type>(QEvent::User + 27);
  std::atomic<bool> stop_{false};
  std::atomic<bool> answered_{true};
  std::atomic<Clock::rep> posted_{0};
  double longest_ = 0;
  Clock::time_point longestFrom_;
  std::thread thread_;
};

template <typename Click>
double timeScan(Click click) {
  const auto start = Clock::now();
  click();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int run(int argc, char** argv) {
  const Args args = Args::parse(
      argc, argv, {"size", "seed", "text", "mix", "repeat", "platform", "books", "work"});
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
  if (args.options.count("books") != 0) {
    const std::string bytes = test::unscriptedBooks(static_cast<int>(args.number("books", 0)));
    std::ofstream(answers.module, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } else {
    writeModuleFile(answers.module, mix);
  }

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

  // The longest waits: each run scans the module as it was made, then patches it (its backup
  // removed first, so that no question is asked).
  const std::string pristine = work + "/bench_window.esp.pristine";
  std::filesystem::copy_file(answers.module, pristine,
                             std::filesystem::copy_options::overwrite_existing);
  double scanWait = 0;
  double patchWait = 0;
  {
    Prober prober;
    for (int i = 0; i < repeat; ++i) {
      std::filesystem::copy_file(pristine, answers.module,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::remove(answers.module + ".bak");
      prober.takeLongest();
      Clock::time_point clicked = Clock::now();
      window.button(TBItem4)->click();
      Clock::time_point returned = Clock::now();
      settle(counter);
      Clock::time_point began;
      const double scanned = prober.takeLongest(&began);
      scanWait = std::max(scanWait, scanned);
      const auto since = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - clicked).count();
      };
      std::printf(
          "scan: the longest wait %.1f ms from %.1f ms after the click (the click "
          "returned after %.1f ms)\n",
          scanned, since(began), since(returned));
      if (form.lvpatch.rowCount() != 1 || form.lvpatch.cell(0, 1) != "Yes") {
        throw std::runtime_error("the scan before the patch did not find the module");
      }
      clicked = Clock::now();
      window.button(TBItem5)->click();
      returned = Clock::now();
      settle(counter);
      const double patched = prober.takeLongest(&began);
      patchWait = std::max(patchWait, patched);
      std::printf(
          "patch: the longest wait %.1f ms from %.1f ms after the click (the click "
          "returned after %.1f ms)\n",
          patched, since(began), since(returned));
      if (!std::filesystem::exists(answers.module + ".bak")) {
        throw std::runtime_error("the patch made no backup");
      }
    }
  }
  std::filesystem::remove(answers.module + ".bak");
  std::filesystem::rename(pristine, answers.module);
  const std::string name = platform == "xcb" ? "window_xcb" : "window";
  std::printf("longest wait for an answer: %.1f ms in a scan, %.1f ms in a patch (of %d each)\n",
              scanWait, patchWait, repeat);
  std::printf("bench %s_scan_wait ratio %.2f\n", name.c_str(), scanWait / 100);
  std::printf("bench %s_patch_wait ratio %.2f\n", name.c_str(), patchWait / 100);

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
  std::printf("bench %s ratio %.2f\n", name.c_str(), windowMs / bareMs);
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_window", argc, argv, qs::bench::run);
}
