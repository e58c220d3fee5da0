// What a user of the command line waits for: whole qspatch processes (start, open, walk,
// print, exit) against the system's own tools on the same files, each pinned to a number
// of processors as taskset pins a command, with the files in the system's cache.
//   bench_cli [--size MB] [--seed N] [--repeat N] [--cores LIST] [--work DIR]
//             [--only NAME,...] [--qspatch FILE]
// LIST: processor counts, "all" for every processor this process may use (default
// "2,all"). The file lines run in the work folder and, as root where mkfs.xfs and
// mkfs.btrfs are installed, on an XFS and a btrfs file system that it makes on loop images
// in the work folder and removes at the end (a file system it cannot make gets one line
// saying why). For each file system FS (none named for the work folder: "_xfs", "_btrfs")
// and each count C it prints, R being the median of (qspatch / the tool) over pairs run
// back to back:
//   bench cli_scan[FS]_Ccpu ratio R        qspatch scan / dd bs=1M, the usual module
//   bench cli_scan_small[FS]_Ccpu ratio R  the same on the module of many small records
//   bench cli_scan_small_pages[FS]_Ccpu ratio R   and on a copy of it that the file
//                                          cache holds in small pages (written 4 KiB at a time)
//   bench cli_scan_one_write[FS]_Ccpu ratio R   the same on a module of another shape,
//                                          43,000 books among as many small records, written
//                                          in one call
//   bench cli_index[FS]_Ccpu ratio R       qspatch index / esmtool dump (where installed),
//                                          both printing to /dev/null
//   bench cli_patch[FS]_Ccpu ratio R       qspatch patch / the floor: the backup by
//                                          cp --reflink=auto, flushed, the module written
//                                          once more beside it, flushed, and renamed over it
//   bench cli_scan_modules[FS]_Ccpu ratio R   qspatch scan / cat of a folder of 33 plugins
//                                          and saved games of 2 KB to 20 MiB
//   bench cli_scan_plugins[FS]_Ccpu ratio R   the same for 1,600 small plugins
//   bench cli_patch_plugins[FS]_Ccpu ratio R  qspatch patch of those / cp -a of the folder
//                                          twice and one sync -f (medians of at most 3)
// and once, in the work folder on all processors, the peak memory of qspatch scan:
//   bench cli_memory ratio R           bytes per record beyond the module's own / 64
//   bench cli_empty_books ratio R      peak for 4 million empty books / 400 MiB
// --only takes line names without the processor count (cli_patch_xfs, cli_memory; a
// trailing * takes every name that begins so); --qspatch times another build's qspatch
// (default the one beside bench_cli); --before FILE times that qspatch too, in turn with
// the other in every pair, and prints "before NAME ratio R" for it. Every command runs with
// HOME an empty folder in the work folder (--home DIR: that one; --home ~ as the user) and
// no WINEPREFIX: qspatch reads a Wine prefix it finds there before any module.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_args.h"
#include "loop_file_system.h"
#include "module_generator.h"
#include "support/module_writer.h"

namespace qs::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The processors this process may run on, in number order.
std::vector<int> allowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("sched_getaffinity");
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  }
  return allowed;
}

struct Command {
  std::vector<std::string> argv;  // argv[0] a path
  std::string output = "/dev/null";
  std::vector<int> expectedStatus = {0};
};

struct Run {
  double ms = 0;
  double userMs = 0;
  double systemMs = 0;
  long minorFaults = 0;
  double peakMiB = 0;
};

double milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// Runs `command` to its end on `processors`, its input empty, its output to a file.
Run runOn(const Command& command, const std::vector<int>& processors) {
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (child == 0) {
    // A group of its own, so that a signal's cleanup can stop it and all it started.
    ::setpgid(0, 0);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : processors) CPU_SET(cpu, &set);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::sched_setaffinity(0, sizeof set, &set) != 0 || in < 0 || out < 0 || ::dup2(in, 0) < 0 ||
        ::dup2(out, 1) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(child, child);
  setRunningCommand(child);
  int status = 0;
  rusage usage{};
  const pid_t waited = ::wait4(child, &status, 0, &usage);
  setRunningCommand(0);
  if (waited != child) throw std::runtime_error("wait4");
  Run run;
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (std::find(command.expectedStatus.begin(), command.expectedStatus.end(), code) ==
      command.expectedStatus.end()) {
    throw std::runtime_error(command.argv[0] + " " + command.argv[1] + " ended with status " +
                             std::to_string(code));
  }
  run.userMs = milliseconds(usage.ru_utime);
  run.systemMs = milliseconds(usage.ru_stime);
  run.minorFaults = usage.ru_minflt;
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

struct Side {
  std::vector<double> ms, userMs, systemMs, faults, peakMiB;
  void add(const Run& run) {
    ms.push_back(run.ms);
    userMs.push_back(run.userMs);
    systemMs.push_back(run.systemMs);
    faults.push_back(static_cast<double>(run.minorFaults));
    peakMiB.push_back(run.peakMiB);
  }
  void print(const char* what) const {
    std::printf("  %-34s %8.1f ms  (user %7.1f, system %7.1f; %7.0f page faults, peak %6.1f MiB)\n",
                what, median(ms), median(userMs), median(systemMs), median(faults),
                median(peakMiB));
  }
};

// The last minute's load average, said beside the figures.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string load;
  return in >> load ? load : "unknown";
}

// Runs the pair `repeat` times back to back, after one untimed run of each that warms the
// cache and the code (unless `warm` is false); `before` runs untimed ahead of each side
// (putting files back).
// The qspatch timed, and another build's (--before) timed in turn with it where given.
struct Builds {
  std::string current;
  std::string before;
};
Builds builds;

// `ours` run by the --before build, where there is one and `ours` runs the current build.
std::optional<Command> beforeOf(const Command& ours) {
  if (builds.before.empty() || ours.argv.empty() || ours.argv[0] != builds.current) return {};
  Command before = ours;
  before.argv[0] = builds.before;
  return before;
}

template <typename Before>
double comparePair(const std::string& name, const Command& tool, const char* toolName,
                   const Command& ours, const char* oursName, const std::vector<int>& processors,
                   int repeat, Before before, bool warm = true) {
  if (warm) {
    before();
    runOn(tool, processors);
    before();
    runOn(ours, processors);
    if (const std::optional<Command> old = beforeOf(ours)) {
      before();
      runOn(*old, processors);
    }
  }
  const std::optional<Command> oursBefore = beforeOf(ours);
  Side toolSide;
  Side oursSide;
  Side beforeSide;
  std::vector<double> ratios;
  std::vector<double> beforeRatios;
  const std::string load = loadAverage();
  for (int i = 0; i < repeat; ++i) {
    before();
    toolSide.add(runOn(tool, processors));
    // The two builds take turns at going first.
    for (int turn = 0; turn < 2; ++turn) {
      if (turn == i % 2) {
        if (!oursBefore) continue;
        before();
        beforeSide.add(runOn(*oursBefore, processors));
        beforeRatios.push_back(beforeSide.ms.back() / toolSide.ms.back());
      } else {
        before();
        oursSide.add(runOn(ours, processors));
        ratios.push_back(oursSide.ms.back() / toolSide.ms.back());
      }
    }
  }
  std::printf("%s on %zu processor(s), medians of %d, load %s to %s:\n", name.c_str(),
              processors.size(), repeat, load.c_str(), loadAverage().c_str());
  toolSide.print(toolName);
  if (oursBefore) beforeSide.print((std::string(oursName) + " (--before)").c_str());
  oursSide.print(oursName);
  const double ratio = median(ratios);
  if (oursBefore) {
    std::printf("before %s_%zucpu ratio %.2f\n", name.c_str(), processors.size(),
                median(beforeRatios));
  }
  std::printf("bench %s_%zucpu ratio %.2f\n", name.c_str(), processors.size(), ratio);
  std::fflush(stdout);
  return ratio;
}

std::string programFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

void removeIfThere(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// 4 million books of no data, 64 MB: the rows cost most against the module's bytes.
void writeEmptyBooks(const std::string& path, uint64_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string header = test::headerRecord("QS Patcher benchmark");
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  const std::string book = test::record("BOOK", "");
  std::string block;
  for (uint64_t i = 0; i < count; ++i) {
    block += book;
    if (block.size() >= (size_t{1} << 20) || i + 1 == count) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::vector<std::vector<int>> processorSets(const std::string& list) {
  const std::vector<int> allowed = allowedProcessors();
  std::vector<std::vector<int>> sets;
  size_t from = 0;
  while (from <= list.size()) {
    const size_t comma = std::min(list.find(',', from), list.size());
    const std::string item = list.substr(from, comma - from);
    size_t count = allowed.size();
    if (item != "all") {
      size_t used = 0;
      count = std::stoul(item, &used);
      if (used != item.size() || count == 0) throw std::invalid_argument("--cores: " + item);
      if (count > allowed.size()) {
        std::printf("(%zu processors asked for, %zu allowed: skipped)\n", count, allowed.size());
        from = comma + 1;
        continue;
      }
    }
    std::vector<int> set(allowed.begin(), allowed.begin() + static_cast<long>(count));
    if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
    from = comma + 1;
  }
  return sets;
}

// The lines --only names: exact names, or a prefix that ends in '*'; every line without it.
class Selection {
 public:
  explicit Selection(const std::string& list) {
    size_t from = 0;
    while (from < list.size()) {
      const size_t comma = std::min(list.find(',', from), list.size());
      if (comma > from) patterns_.push_back(list.substr(from, comma - from));
      from = comma + 1;
    }
  }
  bool wants(const std::string& name) const {
    if (patterns_.empty()) return true;
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const std::string& pattern) { return matches(pattern, name); });
  }
  // A name that no line has is a typo that would measure nothing.
  void check(const std::vector<std::string>& known) const {
    for (const std::string& pattern : patterns_) {
      if (std::none_of(known.begin(), known.end(),
                       [&](const std::string& name) { return matches(pattern, name); })) {
        std::string names;
        for (const std::string& name : known) names += " " + name;
        throw std::invalid_argument("--only: no line " + pattern + "; the lines:" + names);
      }
    }
  }

 private:
  static bool matches(const std::string& pattern, const std::string& name) {
    if (!pattern.empty() && pattern.back() == '*') {
      return name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    }
    return name == pattern;
  }
  std::vector<std::string> patterns_;
};

struct Settings {
  uint64_t bytes = 0;
  uint32_t seed = 1;
  int repeat = 7;
  std::string qspatch;
  std::string esmtool = "/usr/games/esmtool";
};

// A folder the file lines run in, and the name its lines carry after their own.
struct Place {
  std::string kind;
  std::string suffix;
  std::string dir;
};

// Flushes what was written to the place's file system, so that none of it reaches the disk
// inside a timed flush.
void syncFileSystem(const std::string& dir) {
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::syncfs(folder) != 0) {
    throw std::runtime_error("syncfs " + dir + ": " + std::strerror(errno));
  }
  ::close(folder);
}

// 43,000 books among as many small records in 100 MB (the same share of bytes in another
// size), written in one call as a program that saves a whole module at once writes it; the
// file cache holds it as it comes.
void writeModuleInOneCall(const std::string& path, uint64_t bytes, uint32_t seed) {
  ModuleMix mix = namedMix("small", bytes, seed);
  mix.maxTextBytes = 3500;
  std::ostringstream out;
  const GeneratedModule made = writeModule(out, mix);
  const std::string module = std::move(out).str();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  for (size_t done = 0; done < module.size();) {
    const ssize_t wrote = ::write(fd, module.data() + done, module.size() - done);
    if (wrote <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + path);
    }
    done += static_cast<size_t>(wrote);
  }
  ::close(fd);
  std::printf("module in one write: %.1f MB, %llu records, %llu books\n",
              static_cast<double>(made.bytes) / 1e6, static_cast<unsigned long long>(made.records),
              static_cast<unsigned long long>(made.books));
}

// The files of one place, each written when a line first needs it, all removed at the end.
class PlaceFiles {
 public:
  PlaceFiles(const Place& place, const Settings& settings) : place_(place), settings_(settings) {}
  ~PlaceFiles() {
    std::error_code ignored;
    for (const std::string& made : made_) std::filesystem::remove_all(made, ignored);
  }
  PlaceFiles(const PlaceFiles&) = delete;
  PlaceFiles& operator=(const PlaceFiles&) = delete;

  std::string path(const std::string& name) {
    std::string full = place_.dir + "/" + name;
    if (std::find(made_.begin(), made_.end(), full) == made_.end()) made_.push_back(full);
    return full;
  }
  const std::string& usual() { return module(usual_, "bench_cli_usual.esp", "usual"); }
  const std::string& small() { return module(small_, "bench_cli_small.esp", "small"); }
  const GeneratedModule& smallMade() {
    small();
    return smallMade_;
  }
  struct Folder {
    std::string path;
    std::vector<std::string> files;
  };
  const Folder& modules() {
    return folder(modules_, "bench_cli_modules",
                  [&](const std::string& at) { return writeModuleFolder(at, settings_.seed); });
  }
  const Folder& plugins() {
    return folder(plugins_, "bench_cli_plugins", [&](const std::string& at) {
      return writeSmallPlugins(at, kSmallPlugins, settings_.seed);
    });
  }
  static constexpr int kSmallPlugins = 1600;

  const std::string& smallPages() {
    if (smallPages_.empty()) {
      const std::string to = path("bench_cli_small_pages.esp");
      copyInSmallPieces(small(), to);
      smallPages_ = to;
    }
    return smallPages_;
  }
  const std::string& oneWrite() {
    if (oneWrite_.empty()) {
      const std::string to = path("bench_cli_one_write.esp");
      writeModuleInOneCall(to, settings_.bytes, settings_.seed);
      oneWrite_ = to;
    }
    return oneWrite_;
  }

 private:
  const std::string& module(std::string& slot, const char* name, const char* mix) {
    if (slot.empty()) {
      const std::string to = path(name);
      const GeneratedModule made =
          writeModuleFile(to, namedMix(mix, settings_.bytes, settings_.seed));
      if (&slot == &small_) smallMade_ = made;
      slot = to;
    }
    return slot;
  }

  template <typename Write>
  const Folder& folder(Folder& slot, const char* name, Write write) {
    if (slot.path.empty()) {
      const std::string at = path(name);
      std::filesystem::create_directory(at);
      slot.files = write(at);
      slot.path = at;
      uint64_t bytes = 0;
      for (const std::string& file : slot.files) bytes += std::filesystem::file_size(file);
      std::printf("folder: %zu modules, %.1f MB in all\n", slot.files.size(),
                  static_cast<double>(bytes) / 1e6);
    }
    return slot;
  }

  const Place& place_;
  const Settings& settings_;
  std::vector<std::string> made_;
  std::string usual_, small_, smallPages_, oneWrite_;
  Folder modules_, plugins_;
  GeneratedModule smallMade_;
};

struct LineContext {
  std::string name;  // the line's name with its place's, without the processor count
  const Place& place;
  PlaceFiles& files;
  const Settings& settings;
};

Command ddOf(const std::string& file) {
  return Command{{"/bin/dd", "if=" + file, "of=/dev/null", "bs=1M", "status=none"}};
}
Command scanOf(const Settings& settings, const std::string& file) {
  return Command{{settings.qspatch, "scan", file}, "/dev/null", {0, 3}};
}
void nothing() {}

void scanLine(LineContext& line, const std::string& file, const std::vector<int>& processors) {
  comparePair(line.name, ddOf(file), "dd bs=1M", scanOf(line.settings, file), "qspatch scan",
              processors, line.settings.repeat, nothing);
}

void scanUsual(LineContext& line, const std::vector<int>& processors) {
  scanLine(line, line.files.usual(), processors);
}
void scanSmall(LineContext& line, const std::vector<int>& processors) {
  scanLine(line, line.files.small(), processors);
}
void scanSmallPages(LineContext& line, const std::vector<int>& processors) {
  scanLine(line, line.files.smallPages(), processors);
}
void scanOneWrite(LineContext& line, const std::vector<int>& processors) {
  scanLine(line, line.files.oneWrite(), processors);
}

void indexSmall(LineContext& line, const std::vector<int>& processors) {
  if (::access(line.settings.esmtool.c_str(), X_OK) != 0) {
    std::printf("(no %s: qspatch index not compared)\n", line.settings.esmtool.c_str());
    return;
  }
  const std::string& small = line.files.small();
  comparePair(line.name, Command{{line.settings.esmtool, "dump", small}}, "esmtool dump",
              Command{{line.settings.qspatch, "index", small}}, "qspatch index", processors,
              line.settings.repeat, nothing);
}

// The floor of a patch: the backup as the file system copies best (a reflink where it has
// them), made durable; the module written once more beside it, made durable; the rename.
void patchModule(LineContext& line, const std::vector<int>& processors) {
  const std::string& original = line.files.small();
  const std::string module = line.files.path("bench_cli_patch.esp");
  const std::string backup = line.files.path("bench_cli_patch.esp.bak");
  const std::string rewrite = line.files.path("bench_cli_patch.esp.floor.tmp");
  const Command floor{{"/bin/sh", "-c",
                       "cp --reflink=auto \"$1\" \"$1.bak\" && sync \"$1.bak\" && "
                       "cp --reflink=never \"$1\" \"$1.floor.tmp\" && sync \"$1.floor.tmp\" && "
                       "mv \"$1.floor.tmp\" \"$1\"",
                       "sh", module}};
  const Command patch{{line.settings.qspatch, "patch", "--yes", module}};
  // Each side starts from the unpatched module, written in large blocks, and no backup.
  const auto putBack = [&] {
    copyInBlocks(original, module);
    removeIfThere(backup);
    removeIfThere(rewrite);
    syncFileSystem(line.place.dir);
  };
  comparePair(line.name, floor, "cp --reflink=auto, sync, cp, sync, mv", patch, "qspatch patch",
              processors, line.settings.repeat, putBack);
}

// A folder's modules scanned against reading them all, as cat reads files one after another.
void scanFolderLine(LineContext& line, const PlaceFiles::Folder& folder,
                    const std::vector<int>& processors) {
  Command cat{{"/bin/cat"}};
  cat.argv.insert(cat.argv.end(), folder.files.begin(), folder.files.end());
  comparePair(line.name, cat, "cat", scanOf(line.settings, folder.path), "qspatch scan", processors,
              line.settings.repeat, nothing);
}
void scanModules(LineContext& line, const std::vector<int>& processors) {
  scanFolderLine(line, line.files.modules(), processors);
}
void scanPlugins(LineContext& line, const std::vector<int>& processors) {
  scanFolderLine(line, line.files.plugins(), processors);
}

// Patching every small plugin of a folder against copying the folder twice (the backups and
// the rewrites) and one flush of the file system for all.
void patchPlugins(LineContext& line, const std::vector<int>& processors) {
  const PlaceFiles::Folder& source = line.files.plugins();
  const std::string folder = line.files.path("bench_cli_plugins_patch");
  const std::string copyOne = line.files.path("bench_cli_plugins_copy_one");
  const std::string copyTwo = line.files.path("bench_cli_plugins_copy_two");
  const Command floor{{"/bin/sh", "-c",
                       "cp -a \"$1\" \"$2\" && cp -a \"$1\" \"$3\" && sync -f \"$1\"", "sh", folder,
                       copyOne, copyTwo}};
  const Command patch{{line.settings.qspatch, "patch", "--yes", folder}};
  const auto putBack = [&] {
    for (const std::string& gone : {folder, copyOne, copyTwo}) std::filesystem::remove_all(gone);
    std::filesystem::create_directory(folder);
    for (const std::string& file : source.files) {
      copyInBlocks(file, folder + "/" + std::filesystem::path(file).filename().string());
    }
    syncFileSystem(line.place.dir);
  };
  // A patch of the folder takes seconds: fewer pairs, and the put-back warms what matters.
  comparePair(line.name, floor, "cp -a twice, sync -f", patch, "qspatch patch", processors,
              std::min(line.settings.repeat, 3), putBack, false);
}

struct FileLine {
  const char* name;
  void (*run)(LineContext&, const std::vector<int>&);
};
constexpr FileLine kFileLines[] = {
    {"cli_scan", scanUsual},                   // the usual mix
    {"cli_scan_small", scanSmall},             // many small records
    {"cli_scan_small_pages", scanSmallPages},  // the same in small cache pages
    {"cli_scan_one_write", scanOneWrite},      // 43,000 books, written in one call
    {"cli_index", indexSmall},
    {"cli_patch", patchModule},
    {"cli_scan_modules", scanModules},  // 33 plugins and saved games, 2 KB to 20 MiB
    {"cli_scan_plugins", scanPlugins},  // 1,600 small plugins
    {"cli_patch_plugins", patchPlugins},
};
// The loop file systems, in the order they run, after the work folder.
constexpr const char* kLoopKinds[] = {"xfs", "btrfs"};

// Peak memory: qspatch scan against the same scan of a module of one record, whose peak
// is the program's own.
void memoryLines(const Selection& only, PlaceFiles& files, const Settings& settings,
                 const char* prefix) {
  const std::vector<int> all = allowedProcessors();
  if (only.wants("cli_memory")) {
    const std::string tiny = files.path("bench_cli_tiny.esp");
    writeEmptyBooks(tiny, 1);
    const double ownMiB = runOn(scanOf(settings, tiny), all).peakMiB;
    const GeneratedModule& made = files.smallMade();
    const double smallMiB = runOn(scanOf(settings, files.small()), all).peakMiB;
    const double fileMiB = static_cast<double>(made.bytes) / kMiB;
    const double perRecord =
        std::max(0.0, smallMiB - ownMiB - fileMiB) * kMiB / static_cast<double>(made.records);
    std::printf(
        "peak memory of qspatch scan: %.1f MiB for a module of one record; %.1f MiB for "
        "the %.1f MiB module of %llu records (%.0f bytes a record beyond its bytes)\n",
        ownMiB, smallMiB, fileMiB, static_cast<unsigned long long>(made.records), perRecord);
    std::printf("%s cli_memory ratio %.2f\n", prefix, perRecord / 64.0);
  }
  if (only.wants("cli_empty_books")) {
    const std::string empty = files.path("bench_cli_empty_books.esp");
    constexpr uint64_t kEmptyBooks = 4'000'000;
    writeEmptyBooks(empty, kEmptyBooks);
    const double emptyMiB = runOn(scanOf(settings, empty), all).peakMiB;
    std::printf("peak memory of qspatch scan: %.1f MiB for 4 million empty books (%.1f MiB)\n",
                emptyMiB, static_cast<double>(std::filesystem::file_size(empty)) / kMiB);
    std::printf("%s cli_empty_books ratio %.2f\n", prefix, emptyMiB / 400.0);
  }
  std::fflush(stdout);
}

int run(int argc, char** argv) {
  const Args args = Args::parse(
      argc, argv, {"size", "seed", "repeat", "cores", "work", "only", "qspatch", "before", "home"});
  Settings settings;
  settings.bytes = args.number("size", 100) * 1000 * 1000;
  settings.seed = static_cast<uint32_t>(args.number("seed", 1));
  settings.repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 7)));
  settings.qspatch = std::filesystem::absolute(args.text("qspatch", programFolder() + "/qspatch"));
  const std::string work = std::filesystem::absolute(args.text("work", ".")).string();
  // qspatch looks for the game's Wine prefix in HOME before it reads a module, and parses
  // its registry: an empty HOME keeps that out of every line, the same on every machine.
  const std::string home = args.text("home", work + "/bench_cli_home");
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  for (const char* name : {"WINEPREFIX", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
  const std::vector<std::vector<int>> sets = processorSets(args.text("cores", "2,all"));
  const Selection only(args.text("only", ""));

  std::vector<Place> places = {{fileSystemType(work), "", work}};
  for (const char* kind : kLoopKinds) places.push_back({kind, std::string("_") + kind, ""});
  std::vector<std::string> known;
  for (const Place& place : places) {
    for (const FileLine& line : kFileLines) known.push_back(line.name + place.suffix);
  }
  known.insert(known.end(), {"cli_memory", "cli_empty_books"});
  only.check(known);
  builds.current = settings.qspatch;
  if (args.options.count("before") != 0) {
    builds.before = std::filesystem::absolute(args.text("before", "")).string();
  }
  std::printf("qspatch: %s%s%s\n", settings.qspatch.c_str(),
              builds.before.empty() ? "" : ", in turn with ", builds.before.c_str());

  int status = 0;
  for (Place& place : places) {
    const bool isWork = place.suffix.empty();
    bool wanted = isWork && (only.wants("cli_memory") || only.wants("cli_empty_books"));
    for (const FileLine& line : kFileLines) wanted = wanted || only.wants(line.name + place.suffix);
    if (!wanted) continue;
    std::unique_ptr<LoopFileSystem> mounted;
    if (!isWork) {
      std::string why;
      // Room for every file a place holds at once, most of it never written (sparse).
      mounted =
          LoopFileSystem::make(place.kind, work, 16 * settings.bytes + (uint64_t{1} << 30), why);
      if (!mounted) {
        std::printf("skipped %s: %s\n", place.kind.c_str(), why.c_str());
        continue;
      }
      place.dir = mounted->root();
    }
    std::printf("file system: %s, %s%s\n", place.kind.c_str(), place.dir.c_str(),
                isWork ? " (the work folder)" : " (a loop image in the work folder)");
    std::fflush(stdout);
    PlaceFiles files(place, settings);
    for (const std::vector<int>& processors : sets) {
      for (const FileLine& fileLine : kFileLines) {
        LineContext line{fileLine.name + place.suffix, place, files, settings};
        if (!only.wants(line.name)) continue;
        try {
          fileLine.run(line, processors);
        } catch (const std::exception& error) {
          std::fprintf(stderr, "bench_cli: %s on %zu processor(s) failed: %s\n", line.name.c_str(),
                       processors.size(), error.what());
          status = 1;
        }
      }
    }
    if (isWork) {
      try {
        if (!builds.before.empty()) {
          Settings before = settings;
          before.qspatch = builds.before;
          memoryLines(only, files, before, "before");
        }
        memoryLines(only, files, settings, "bench");
      } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_cli: the memory lines failed: %s\n", error.what());
        status = 1;
      }
    }
  }
  if (args.options.count("home") == 0) std::filesystem::remove(home);
  return status;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_cli", argc, argv, qs::bench::run);
}
