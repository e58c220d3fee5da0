// How long indexing a large module takes on Windows (run under Wine) against a plain read of
// the same file in 1 MiB ReadFile calls: opens, walks and orders the display list as a scan
// does per module. Three modules: books only, then the small and the usual mix of the Linux
// benchmarks; per module the medians and "bench NAME ratio R", the usual mix's
// "bench index-windows ratio R" last.
// Usage: bench_index_windows WORK_FOLDER [MB (100)] [REPEAT (5)] [BOOKS (50000)]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "module/module_index.h"
#include "module/read_stream.h"
#include "module/report_list.h"
#include "module/walk_observer.h"
#include "module_generator.h"
#include "platform/file_system.h"
#include "support/module_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

size_t sink = 0;

double timeRead(const std::string& path) {
  const auto start = Clock::now();
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  std::vector<char> block(1 << 20);
  DWORD got = 0;
  while (ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got) {
    sink += static_cast<unsigned char>(block[got - 1]);
  }
  CloseHandle(file);
  return since(start);
}

// The parts of one index, in ms; total is what the ratio uses.
struct IndexTimes {
  double open = 0;   // opened and taken into memory
  double walk = 0;   // Loadsource
  double order = 0;  // the display list sorted, when first read
  double release = 0;
  double total = 0;
};

IndexTimes timeIndex(const std::string& path) {
  IndexTimes times;
  const auto start = Clock::now();
  {
    qs::ModuleIndex index;
    qs::ReportList lvdisplay({"Name", "Model", "Script"}, true);
    qs::ReadStream stream = qs::ReadStream::openFile(qs::systemFileSystem(), path);
    times.open = since(start);
    qs::WalkObserver quiet;
    qs::Loadsource(stream, index, lvdisplay, quiet);
    stream.close();
    times.walk = since(start) - times.open;
    if (lvdisplay.rowCount() > 0) sink += lvdisplay.cell(0, 0).size();
    times.order = since(start) - times.open - times.walk;
  }
  times.total = since(start);
  times.release = times.total - times.open - times.walk - times.order;
  return times;
}

// Reads and indexes the module at `path` in turn, `repeat` times after one of each to warm
// the cache, prints the medians and "bench NAME ratio R", and removes the module.
void compare(const std::string& name, const std::string& path, int repeat) {
  timeRead(path);
  timeIndex(path);
  std::vector<double> reads;
  std::vector<IndexTimes> indexes;
  for (int i = 0; i < repeat; ++i) {
    reads.push_back(timeRead(path));
    indexes.push_back(timeIndex(path));
  }
  DeleteFileA(path.c_str());
  const auto medianOf = [&](double IndexTimes::*part) {
    std::vector<double> values;
    for (const IndexTimes& times : indexes) values.push_back(times.*part);
    return median(values);
  };
  const double readMs = median(reads);
  const double indexMs = medianOf(&IndexTimes::total);
  std::printf("read, 1 MiB ReadFile calls: %8.1f ms (median of %d)\n", readMs, repeat);
  std::printf("index (open, walk, order):  %8.1f ms (median of %d)\n", indexMs, repeat);
  std::printf("  open %.1f, walk %.1f, order %.1f, release %.1f ms (medians of each)\n",
              medianOf(&IndexTimes::open), medianOf(&IndexTimes::walk),
              medianOf(&IndexTimes::order), medianOf(&IndexTimes::release));
  std::printf("bench %s ratio %.2f\n", name.c_str(), indexMs / readMs);
}

// A module of nothing but small books, the most records a megabyte can hold: the per-record
// work at its heaviest against the read.
void writeBooksOnly(const std::string& path, int books) {
  std::string bytes = qs::test::headerRecord("bench");
  for (int i = 0; i < books; ++i) {
    qs::test::Book book;
    // 64 bits: i * 7919 leaves an int from 271,182 books on.
    book.id = "bk_" + std::to_string(static_cast<int64_t>(i) * 7919 % books);
    book.name = "Book " + std::to_string(i);
    if (i % 3 == 0) book.script = "already_scripted";
    bytes += qs::test::bookRecord(book);
  }
  std::ofstream(path, std::ios::binary) << bytes;
  std::printf("module: %d books only, %.1f MB\n", books, static_cast<double>(bytes.size()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: bench_index_windows WORK_FOLDER [MB (100)] [REPEAT (5)] "
                 "[BOOKS (50000)]\n");
    return 2;
  }
  try {
    const std::string path = std::string(argv[1]) + "\\bench_index_windows.esp";
    const uint64_t megabytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100;
    const int repeat = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    const int books = argc > 4 ? std::atoi(argv[4]) : 50000;
    writeBooksOnly(path, books);
    compare("index-windows_books_only", path, repeat);
    qs::bench::writeModuleFile(path, qs::bench::namedMix("small", megabytes * 1000000, 1));
    compare("index-windows_small", path, repeat);
    // The module kind the Linux index benchmark measures; its line comes last.
    qs::bench::writeModuleFile(path, qs::bench::namedMix("usual", megabytes * 1000000, 1));
    compare("index-windows", path, repeat);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_index_windows: %s\n", error.what());
    return 1;
  }
}
