// What a user of the command line waits for: whole qspatch processes (start, open, walk,
// print, exit) against the system's own tools on the same files, each pinned to a number
// of processors as taskset pins a command, with the files in the system's cache.
//   bench_cli [--size MB] [--seed N] [--repeat N] [--cores LIST] [--work DIR]
// LIST: processor counts, "all" for every processor this process may use (default
// "2,all"). For each count C it prints, R being the median of (qspatch / the tool) over
// pairs run back to back:
//   bench cli_scan_Ccpu ratio R        qspatch scan / dd bs=1M, the usual module
//   bench cli_scan_small_Ccpu ratio R  the same on the module of many small records
//   bench cli_scan_small_pages_Ccpu ratio R   and on a copy of it that the file cache
//                                      holds in small pages (written 4 KiB at a time)
//   bench cli_index_Ccpu ratio R       qspatch index / esmtool dump (where installed),
//                                      both printing to /dev/null
//   bench cli_patch_Ccpu ratio R       qspatch patch / cp and sync twice, as the backup
//                                      and the rewrite are flushed and moved
// and once, on all processors, the peak memory of qspatch scan:
//   bench cli_memory ratio R           bytes per record beyond the module's own / 64
//   bench cli_empty_books ratio R      peak for 4 million empty books / 400 MiB
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_args.h"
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
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4");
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

// Runs the pair `repeat` times back to back, after one untimed run of each that warms the
// cache and the code; `before` runs untimed ahead of each side (putting files back).
template <typename Before>
double comparePair(const std::string& name, const Command& tool, const char* toolName,
                   const Command& ours, const char* oursName, const std::vector<int>& processors,
                   int repeat, Before before) {
  before();
  runOn(tool, processors);
  before();
  runOn(ours, processors);
  Side toolSide;
  Side oursSide;
  std::vector<double> ratios;
  for (int i = 0; i < repeat; ++i) {
    before();
    toolSide.add(runOn(tool, processors));
    before();
    oursSide.add(runOn(ours, processors));
    ratios.push_back(oursSide.ms.back() / toolSide.ms.back());
  }
  std::printf("%s on %zu processor(s), medians of %d:\n", name.c_str(), processors.size(), repeat);
  toolSide.print(toolName);
  oursSide.print(oursName);
  const double ratio = median(ratios);
  std::printf("bench %s_%zucpu ratio %.2f\n", name.c_str(), processors.size(), ratio);
  std::fflush(stdout);
  return ratio;
}

std::string programFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

void copyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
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

int run(int argc, char** argv) {
  const Args args = Args::parse(argc, argv, {"size", "seed", "repeat", "cores", "work"});
  const uint64_t megabytes = args.number("size", 100);
  const auto seed = static_cast<uint32_t>(args.number("seed", 1));
  const auto repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 7)));
  const std::string work = std::filesystem::absolute(args.text("work", ".")).string();
  const std::vector<std::vector<int>> sets = processorSets(args.text("cores", "2,all"));

  const std::string qspatch = programFolder() + "/qspatch";
  const std::string usual = work + "/bench_cli_usual.esp";
  const std::string small = work + "/bench_cli_small.esp";
  const std::string original = work + "/bench_cli_original.esp";
  const std::string module = work + "/bench_cli_patch.esp";
  writeModuleFile(usual, namedMix("usual", megabytes * 1000 * 1000, seed));
  const GeneratedModule made =
      writeModuleFile(small, namedMix("small", megabytes * 1000 * 1000, seed));
  copyFile(small, original);
  const std::string smallPages = work + "/bench_cli_small_pages.esp";
  copyInSmallPieces(small, smallPages);

  const std::string esmtool = "/usr/games/esmtool";
  const bool haveEsmtool = ::access(esmtool.c_str(), X_OK) == 0;
  const auto dd = [](const std::string& file) {
    return Command{{"/bin/dd", "if=" + file, "of=/dev/null", "bs=1M", "status=none"}};
  };
  const auto scan = [&](const std::string& file) {
    return Command{{qspatch, "scan", file}, "/dev/null", {0, 3}};
  };
  const Command index{{qspatch, "index", small}};
  const Command dump{{esmtool, "dump", small}};
  const Command patch{{qspatch, "patch", "--yes", module}};
  const Command copies{{"/bin/sh", "-c",
                        "for n in one two; do cp \"$1\" \"$2/copy.tmp\" && sync \"$2/copy.tmp\" && "
                        "mv \"$2/copy.tmp\" \"$2/copy_$n.esp\" && sync \"$2\" || exit 1; done",
                        "sh", original, work}};
  const auto nothing = [] {};
  // Each patch starts from the unpatched module with no backup, each copy from no copies,
  // and nothing written before reaches the disk inside a timed flush.
  const auto putBack = [&] {
    copyFile(original, module);
    for (const char* leftover : {".bak", ".tmp"}) removeIfThere(module + leftover);
    removeIfThere(work + "/copy_one.esp");
    removeIfThere(work + "/copy_two.esp");
    ::sync();
  };

  for (const std::vector<int>& processors : sets) {
    comparePair("cli_scan", dd(usual), "dd bs=1M", scan(usual), "qspatch scan", processors, repeat,
                nothing);
    comparePair("cli_scan_small", dd(small), "dd bs=1M", scan(small), "qspatch scan", processors,
                repeat, nothing);
    comparePair("cli_scan_small_pages", dd(smallPages), "dd bs=1M", scan(smallPages),
                "qspatch scan", processors, repeat, nothing);
    if (haveEsmtool) {
      comparePair("cli_index", dump, "esmtool dump", index, "qspatch index", processors, repeat,
                  nothing);
    } else {
      std::printf("(no %s: qspatch index not compared)\n", esmtool.c_str());
    }
    comparePair("cli_patch", copies, "cp, sync, mv, sync; twice", patch, "qspatch patch",
                processors, repeat, putBack);
  }
  putBack();
  removeIfThere(module);

  // Peak memory: qspatch scan against the same scan of a module of one record, whose peak
  // is the program's own.
  const std::vector<int> all = allowedProcessors();
  const std::string tiny = work + "/bench_cli_tiny.esp";
  writeEmptyBooks(tiny, 1);
  const double ownMiB = runOn(scan(tiny), all).peakMiB;
  const double smallMiB = runOn(scan(small), all).peakMiB;
  const std::string empty = work + "/bench_cli_empty_books.esp";
  constexpr uint64_t kEmptyBooks = 4'000'000;
  writeEmptyBooks(empty, kEmptyBooks);
  const double emptyMiB = runOn(scan(empty), all).peakMiB;
  const double fileMiB = static_cast<double>(made.bytes) / kMiB;
  const double perRecord =
      std::max(0.0, smallMiB - ownMiB - fileMiB) * kMiB / static_cast<double>(made.records);
  std::printf(
      "peak memory of qspatch scan: %.1f MiB for a module of one record; %.1f MiB for "
      "the %.1f MiB module of %llu records (%.0f bytes a record beyond its bytes); "
      "%.1f MiB for 4 million empty books (%.1f MiB)\n",
      ownMiB, smallMiB, fileMiB, static_cast<unsigned long long>(made.records), perRecord, emptyMiB,
      static_cast<double>(std::filesystem::file_size(empty)) / kMiB);
  std::printf("bench cli_memory ratio %.2f\n", perRecord / 64.0);
  std::printf("bench cli_empty_books ratio %.2f\n", emptyMiB / 400.0);
  for (const std::string& path : {usual, small, smallPages, original, tiny, empty}) {
    removeIfThere(path);
  }
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_cli", argc, argv, qs::bench::run);
}
