// How long indexing a large module takes on Windows (run under Wine) against a plain read of
// the same file in 1 MiB ReadFile calls: opens, walks and orders the display list as a scan
// does per module. Prints the medians and "bench index-windows ratio R".
// Usage: bench_index_windows WORK_FOLDER [BOOKS (50000)] [REPEAT (5)]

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

double timeIndex(const std::string& path) {
  const auto start = Clock::now();
  qs::ModuleIndex index;
  qs::ReportList lvdisplay({"Name", "Model", "Script"}, true);
  qs::ReadStream stream = qs::ReadStream::openFile(qs::systemFileSystem(), path);
  qs::WalkObserver quiet;
  qs::Loadsource(stream, index, lvdisplay, quiet);
  stream.close();
  if (lvdisplay.rowCount() > 0) sink += lvdisplay.cell(0, 0).size();
  return since(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_index_windows WORK_FOLDER [BOOKS (50000)] [REPEAT (5)]\n");
    return 2;
  }
  try {
    const std::string path = std::string(argv[1]) + "\\bench_index_windows.esp";
    const int books = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int repeat = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    {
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
    }
    timeRead(path);
    timeIndex(path);
    std::vector<double> reads;
    std::vector<double> indexes;
    for (int i = 0; i < repeat; ++i) {
      reads.push_back(timeRead(path));
      indexes.push_back(timeIndex(path));
    }
    DeleteFileA(path.c_str());
    const double readMs = median(reads);
    const double indexMs = median(indexes);
    std::printf("module: %d books\n", books);
    std::printf("read, 1 MiB ReadFile calls: %8.1f ms (median of %d)\n", readMs, repeat);
    std::printf("index (open, walk, order):  %8.1f ms (median of %d)\n", indexMs, repeat);
    std::printf("bench index-windows ratio %.2f\n", indexMs / readMs);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_index_windows: %s\n", error.what());
    return 1;
  }
}
