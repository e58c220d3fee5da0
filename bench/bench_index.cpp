// How long Loadsource takes to index a large module against a plain sequential read of
// the same file in 1 MiB read() calls, both with the file in the system's cache, and
// the peak memory of the index beyond the tables it fills.
//   bench_index [--size MB] [--seed N] [--mix usual|small] [--repeat N] [--work DIR]
// Prints "bench index ratio R", R = Loadsource time / read time (medians), and the same
// for a copy of the module that the file cache holds in small pages:
// "bench index_small_pages ratio R".
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "bench_args.h"
#include "module/module_index.h"
#include "module_generator.h"
#include "platform/file_system.h"
#include "process_memory.h"
#include "support/unmapped_file_system.h"

namespace qs::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

volatile uint64_t sink = 0;  // keeps the work of both sides from being optimised away

double timeRead(const std::string& path) {
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> buffer(1 << 20);
  uint64_t sum = 0;
  for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    sum += static_cast<uint8_t>(buffer[static_cast<size_t>(got) - 1]);
  }
  ::close(fd);
  sink = sink + sum;
  return millisecondsSince(start);
}

struct TableFigures {
  uint64_t records = 0;
  uint64_t books = 0;
  uint64_t rowBytes = 0;  // the rows of the three tables, about
  bool walkFailed = false;
};

struct IndexTimes {
  double total = 0;    // release, open, walk, sort
  double release = 0;  // of which: letting go of the module indexed before
};

// The tables a scan fills module after module, kept from one to the next as the form
// keeps them.
struct Tables {
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
};

// Lets go of the module indexed before, as the next walk would, then opens, walks, sorts
// the display list and closes, as a scan does per module. `whileHeld` runs while the
// tables are still alive.
template <typename WhileHeld>
IndexTimes timeIndex(FileSystem& fileSystem, const std::string& path, Tables& tables,
                     WhileHeld whileHeld) {
  const auto start = Clock::now();
  tables.index.clear();
  tables.lvdisplay.clear();
  const double release = millisecondsSince(start);
  ReadStream stream = ReadStream::openFile(fileSystem, path);
  WalkObserver quiet;
  Loadsource(stream, tables.index, tables.lvdisplay, quiet);
  stream.close();
  if (tables.lvdisplay.rowCount() > 0) sink = sink + tables.lvdisplay.cell(0, 0).size();
  const double total = millisecondsSince(start);

  const ModuleIndex& index = tables.index;
  TableFigures figures;
  figures.records = index.lvsource.size() + index.lvdata.size();
  figures.books = index.lvdata.size();
  figures.rowBytes =
      index.lvsource.capacity() * sizeof(SourceRow) + index.lvdata.capacity() * sizeof(BookRow) +
      tables.lvdisplay.rowCount() *
          (3 * sizeof(std::string_view) + sizeof(ReportList::SortLead) + 2 * sizeof(uint32_t));
  figures.walkFailed = index.walkFailed;
  whileHeld(figures);
  return {total, release};
}

IndexTimes timeIndex(FileSystem& fileSystem, const std::string& path, Tables& tables) {
  return timeIndex(fileSystem, path, tables, [](const TableFigures&) {});
}

struct Medians {
  double read = 0;
  double index = 0;
  double release = 0;
};

// The read and the index one after the other, `repeat` times, after one untimed run of
// each that warms the cache and both code paths.
Medians timeBoth(const std::string& path, Tables& tables, int repeat) {
  timeRead(path);
  timeIndex(systemFileSystem(), path, tables);
  std::vector<double> reads;
  std::vector<double> indexes;
  std::vector<double> releases;
  for (int i = 0; i < repeat; ++i) {
    reads.push_back(timeRead(path));
    const IndexTimes times = timeIndex(systemFileSystem(), path, tables);
    indexes.push_back(times.total);
    releases.push_back(times.release);
  }
  return {median(reads), median(indexes), median(releases)};
}

int run(int argc, char** argv) {
  const Args args = Args::parse(argc, argv, {"size", "seed", "mix", "repeat", "work"});
  const uint64_t megabytes = args.number("size", 200);
  const auto repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 7)));
  const std::string work = args.text("work", ".");
  const std::string path = work + "/bench_index.esp";

  const GeneratedModule made =
      writeModuleFile(path, namedMix(args.text("mix", "usual"), megabytes * 1000 * 1000,
                                     static_cast<uint32_t>(args.number("seed", 1))));

  Tables tables;
  const Medians medians = timeBoth(path, tables, repeat);
  const double readMs = medians.read;
  const double indexMs = medians.index;

  // Peak memory of one index into tables of its own, counted from just before it, with
  // the module indexed before let go.
  tables.index.clear();
  tables.lvdisplay.clear();
  TableFigures figures;
  uint64_t peak = 0;
  uint64_t base = 0;
  bool peakReset = false;
  {
    Tables fresh;
    peakReset = resetPeak();
    base = residentBytes();
    timeIndex(systemFileSystem(), path, fresh, [&](const TableFigures& held) {
      figures = held;
      peak = peakResidentBytes();
    });
  }
  if (figures.walkFailed) throw std::runtime_error("the generated module did not index whole");

  // The same walk over a copy read into memory, as platforms without mapping take it.
  test::UnmappedFileSystem unmapped;
  std::vector<double> copies;
  for (int i = 0; i < std::min(repeat, 3); ++i) {
    copies.push_back(timeIndex(unmapped, path, tables).total);
  }
  const double copyMs = median(copies);

  const double growth = static_cast<double>(peak > base ? peak - base : 0) / kMiB;
  const double fileMiB = static_cast<double>(made.bytes) / kMiB;
  const double rowsMiB = static_cast<double>(figures.rowBytes) / kMiB;
  std::printf("read, 1 MiB calls:        %8.1f ms (median of %d)\n", readMs, repeat);
  std::printf("Loadsource:               %8.1f ms (median of %d; release, open, walk, sort)\n",
              indexMs, repeat);
  std::printf("  of which release:       %8.1f ms (the module indexed before let go)\n",
              medians.release);
  std::printf("Loadsource, read copy:    %8.1f ms (no mapping, as on Windows; ratio %.2f)\n",
              copyMs, copyMs / readMs);
  std::printf("indexed: %llu records, %llu books\n",
              static_cast<unsigned long long>(figures.records),
              static_cast<unsigned long long>(figures.books));
  if (peakReset) {
    std::printf(
        "peak memory: %.1f MiB over the %.1f MiB before the index; the tables hold the "
        "module's %.1f MiB and %.1f MiB of rows; beyond the tables %.1f MiB\n",
        growth, static_cast<double>(base) / kMiB, fileMiB, rowsMiB, growth - fileMiB - rowsMiB);
  } else {
    std::printf("peak memory: not measured here (the peak could not be reset)\n");
  }
  std::printf("bench index ratio %.2f\n", indexMs / readMs);

  const std::string smallPages = work + "/bench_index_small_pages.esp";
  copyInSmallPieces(path, smallPages);
  const Medians small = timeBoth(smallPages, tables, repeat);
  std::remove(smallPages.c_str());
  std::printf(
      "the same module written 4 KiB at a time (small pages in the file cache): read "
      "%.1f ms, Loadsource %.1f ms\n",
      small.read, small.index);
  std::printf("bench index_small_pages ratio %.2f\n", small.index / small.read);
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_index", argc, argv, qs::bench::run);
}
