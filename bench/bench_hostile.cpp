// How Loadsource copes with the modules that broken editors write: a million tiny records or
// books, records of the largest 24-bit length, books of a thousand subrecords, length fields
// with their fourth byte set, and a last record that claims more bytes than the file has.
// Each kind is made at two sizes, the second four times the first; its index is timed
// (fastest of the runs) and its peak memory measured, to show the cost grows with the file and no
// faster.
//   bench_hostile [--size MB] [--repeat N] [--work DIR] [--kind K]
// (--size: the smaller file, default 16; --kind: only the K-th kind, from 1)
// Last line: "bench hostile ratio R", R = the largest (time at 4x / time at 1x) / 4 of any kind:
// 1 is linear, more is worse than linear.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_args.h"
#include "module/module_index.h"
#include "module_generator.h"
#include "platform/file_system.h"
#include "process_memory.h"
#include "support/module_writer.h"

namespace qs::bench {
namespace {

using Clock = std::chrono::steady_clock;
using test::le32;
using test::record;
using test::subrecord;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr uint32_t kLargest = 0xFFFFFF;

// The fastest run: the others differ by what the system's memory was doing, not by the walk.
double fastest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// Writes records from `next` after a header until the file holds `bytes`.
using RecordMaker = std::function<std::string(uint64_t index)>;

struct Kind {
  const char* name;
  RecordMaker next;
  // Appended at the end, after the records (a record that runs past the end of the file).
  std::string tail;
};

std::string largestRecord(uint64_t) {
  const std::string name = subrecord("NAME", test::z("largest"));
  return record("MISC", name + subrecord("DATA", std::string(kLargest - name.size() - 8, 'd')));
}

std::string thousandSubrecordBook(uint64_t i) {
  std::string body = subrecord("NAME", test::z("book_" + std::to_string(i)));
  for (int s = 0; s < 998; ++s) body += subrecord(s % 2 ? "XXXX" : "DESC", "");
  body += subrecord("MODL", test::z("m\\Text_Octavo_01.nif"));
  return record("BOOK", body);
}

std::string fourthByteRecord(uint64_t i) {
  const std::string id = test::z("id" + std::to_string(i % 1000));
  const std::string body = subrecord("NAME", id, static_cast<uint32_t>(id.size()) | 0xFF000000u) +
                           subrecord("DATA", "12345678");
  return record("MISC", body, static_cast<uint32_t>(body.size()) | 0x7F000000u);
}

std::vector<Kind> kinds() {
  return {
      {"tiny records (16 bytes, no data)", [](uint64_t) { return record("MISC", ""); }, ""},
      {"tiny books (16 bytes, no data)", [](uint64_t) { return record("BOOK", ""); }, ""},
      {"records of the largest 24-bit length", largestRecord, ""},
      {"books of a thousand subrecords", thousandSubrecordBook, ""},
      {"length fields with a fourth byte", fourthByteRecord, ""},
      {"last record runs past the end", [](uint64_t) { return record("BOOK", ""); },
       "MISC" + le32(kLargest) + std::string(8, '\0') + subrecord("NAME", "cut")},
  };
}

uint64_t writeKind(const std::string& path, const Kind& kind, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string header = test::headerRecord();
  out << header;
  uint64_t written = header.size();
  for (uint64_t i = 0; written < bytes; ++i) {
    const std::string next = kind.next(i);
    out << next;
    written += next.size();
  }
  out << kind.tail;
  written += kind.tail.size();
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return written;
}

struct Measured {
  double ms = 0;
  double peakMiB = 0;  // resident growth while the tables are held, the mapped file included
  uint64_t records = 0;
  bool readToEnd = false;
};

Measured indexOnce(const std::string& path) {
  Measured measured;
  resetPeak();
  const uint64_t base = residentBytes();
  const auto start = Clock::now();
  {
    ReadStream stream = ReadStream::openFile(systemFileSystem(), path);
    ModuleIndex index;
    ReportList lvdisplay = makeBookDisplayList();
    WalkObserver quiet;
    Loadsource(stream, index, lvdisplay, quiet);
    stream.close();
    if (lvdisplay.rowCount() > 0) (void)lvdisplay.cell(0, 0);  // sorts it, as a repaint does
    const uint64_t peak = peakResidentBytes();
    measured.peakMiB = static_cast<double>(peak > base ? peak - base : 0) / kMiB;
    measured.records = index.lvsource.size() + index.lvdata.size();
    measured.readToEnd = index.readToEnd();
  }
  measured.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::malloc_trim(0);  // every run starts from the same memory, whatever the one before held
  return measured;
}

Measured measure(const std::string& path, int repeat) {
  indexOnce(path);  // the file into the system's cache, the code paths warm
  std::vector<double> times;
  Measured last;
  for (int i = 0; i < repeat; ++i) {
    last = indexOnce(path);
    times.push_back(last.ms);
  }
  last.ms = fastest(times);
  return last;
}

int run(int argc, char** argv) {
  const Args args = Args::parse(argc, argv, {"size", "seed", "repeat", "work", "kind"});
  const uint64_t only = args.number("kind", 0);  // 1..6: that kind alone
  const uint64_t small = args.number("size", 16) * 1000 * 1000;
  const auto repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 3)));
  const std::string work = args.text("work", ".");
  const std::string path = work + "/bench_hostile.esp";

  // A module of the usual mix, for scale.
  {
    ModuleMix mix;
    mix.targetBytes = 4 * small;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    writeModule(out, mix);
  }
  const uint64_t usualBytes = std::filesystem::file_size(path);
  const Measured usual = measure(path, repeat);
  const double usualMsPerMiB = usual.ms / (static_cast<double>(usualBytes) / kMiB);
  std::printf("%-38s %8s %10s %9s %10s %9s %s\n", "module", "MiB", "records", "ms", "ms/MiB",
              "peak MiB", "peak/file");
  std::printf("%-38s %8.1f %10llu %9.1f %10.2f %9.1f %9.2f\n", "usual mix (for scale)",
              static_cast<double>(usualBytes) / kMiB,
              static_cast<unsigned long long>(usual.records), usual.ms, usualMsPerMiB,
              usual.peakMiB, usual.peakMiB / (static_cast<double>(usualBytes) / kMiB));

  double worst = 0;
  uint64_t number = 0;
  for (const Kind& kind : kinds()) {
    if (++number != only && only != 0) continue;
    double times[2] = {0, 0};
    for (int scale = 0; scale < 2; ++scale) {
      const uint64_t bytes = writeKind(path, kind, scale == 0 ? small : 4 * small);
      const Measured m = measure(path, repeat);
      const double mib = static_cast<double>(bytes) / kMiB;
      times[scale] = m.ms;
      std::printf("%-38s %8.1f %10llu %9.1f %10.2f %9.1f %9.2f%s\n",
                  scale == 0 ? kind.name : "  four times as large", mib,
                  static_cast<unsigned long long>(m.records), m.ms, m.ms / mib, m.peakMiB,
                  m.peakMiB / mib, m.readToEnd ? "" : "  (not read to its end)");
    }
    worst = std::max(worst, times[1] / times[0] / 4);
  }
  std::filesystem::remove(path);
  std::printf("bench hostile ratio %.2f\n", worst);
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_hostile", argc, argv, qs::bench::run);
}
