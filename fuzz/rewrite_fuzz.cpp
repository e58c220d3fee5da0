// Any bytes as a module and as QSScripts.dat, patched as Save patches them through an in-memory
// file layer, with one step of the run failing when the input asks for it. Input: one byte, the
// step to fail (0: none), four bytes little-endian, the module's length (cut to what follows),
// the module, then the data file.
//
// Whatever happens, nothing is lost: the module is as it was or patched, the backup absent or
// the module as it was, no temporary file stays. A patched module indexes completely, keeps
// its header (grown by the leading block unless it ends with it), every other non-book record
// byte for byte and in order, and every book with its subrecords, plus at most one script
// from the data file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "module/module_index.h"
#include "module/record_access.h"
#include "module/reference_file.h"
#include "patch/module_check.h"
#include "patch/rewriter.h"
#include "platform/ascii.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace {

// Names the broken invariant's line before stopping, so a finding says what went wrong.
#define check(condition) checkAt((condition), __LINE__)
void checkAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken at %s:%d\n", __FILE__, line);
  std::abort();
}

const std::string kModule = "/d/Mod.esp";
const std::string kReference = "/app/QSScripts.dat";
constexpr qs::FileTime kTime{1'000'000'123, 456};

// The subrecords of a book record's data when they fill it exactly; empty otherwise.
std::vector<std::string_view> subrecordsOf(std::string_view record) {
  std::vector<std::string_view> parts;
  std::string_view rest = record.substr(16);
  while (!rest.empty()) {
    if (rest.size() < 8) return {};
    const size_t size = static_cast<size_t>(qs::lengthField(rest.substr(4, 4))) + 8;
    if (size > rest.size()) return {};
    parts.push_back(rest.substr(0, size));
    rest.remove_prefix(size);
  }
  return parts;
}

std::string_view recordBytes(std::string_view file, int64_t offset, int64_t size) {
  return file.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
}

bool isEmptyScript(std::string_view subrecord) {
  return subrecord.size() == 8 && qs::sameText(subrecord.substr(0, 4), "SCRI");
}

// The patched book: the original's subrecords, with at most one script added (a last empty
// SCRI may give way to it), or the original bytes as they stand.
void checkBook(std::string_view before, std::string_view after, std::string_view dataFile) {
  check(after.substr(0, 4) == before.substr(0, 4));
  check(after.substr(8, 8) == before.substr(8, 8));
  check(qs::lengthField(after.substr(4, 4)) == static_cast<int32_t>(after.size() - 16));
  std::vector<std::string_view> was = subrecordsOf(before);
  std::vector<std::string_view> is = subrecordsOf(after);
  if (was.empty() && before.size() > 16) {
    check(after == before);  // not tiled: written as it stands
    return;
  }
  std::sort(was.begin(), was.end());
  std::sort(is.begin(), is.end());
  if (is == was) return;
  std::vector<std::string_view> added;
  std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(added));
  std::vector<std::string_view> dropped;
  std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(dropped));
  check(added.size() == 1 && qs::sameText(added[0].substr(0, 4), "SCRI"));
  check(dataFile.find(added[0]) != std::string_view::npos);
  check(dropped.empty() || (dropped.size() == 1 && isEmptyScript(dropped[0])));
  check(is.size() == was.size() + 1 - dropped.size());
}

void checkPatched(const std::string& module, const std::string& patched,
                  const std::string& dataFile, const qs::ModuleIndex& before) {
  qs::ReadStream stream = qs::ReadStream::fromBytes(patched);
  qs::ModuleIndex after;
  qs::ReportList lvdisplay = qs::makeBookDisplayList();
  qs::WalkObserver quiet;
  qs::Loadsource(stream, after, lvdisplay, quiet);
  check(after.readToEnd());
  check(after.lvsource.size() == before.lvsource.size());
  check(after.lvdata.size() == before.lvdata.size());

  // Header first, then the books, then the other records.
  const qs::SourceRow& header = before.lvsource.front();
  const std::string_view oldHeader = recordBytes(module, header.offset, header.size);
  const std::string_view newHeader = recordBytes(patched, 0, after.lvsource.front().size);
  check(after.lvsource.front().offset == 0);
  const std::string_view block = std::string_view(dataFile).substr(0, qs::kLeadingBlockSize);
  if (newHeader.size() == oldHeader.size()) {
    // Left as it was only when one of its masters already is the block's, letters A-Z
    // compared without case.
    const auto lower = [](std::string_view text) {
      std::string out(text);
      for (char& c : out) c = qs::lowerAscii(c);
      return out;
    };
    check(newHeader == oldHeader &&
          lower(oldHeader).find(lower(block.substr(8, block.size() - 24))) != std::string::npos);
  } else {
    check(newHeader.size() == oldHeader.size() + qs::kLeadingBlockSize);
    check(newHeader.substr(0, 4) == oldHeader.substr(0, 4));
    // The block stands once, whole, somewhere after the record header (behind the masters
    // or HEDR, or at the end); around it every byte is the old header's, its length aside.
    bool inserted = false;
    for (size_t at = 8; at <= oldHeader.size() && !inserted; ++at) {
      inserted = newHeader.substr(8, at - 8) == oldHeader.substr(8, at - 8) &&
                 newHeader.substr(at, block.size()) == block &&
                 newHeader.substr(at + block.size()) == oldHeader.substr(at);
    }
    check(inserted);
  }
  int64_t at = after.lvsource.front().size;
  for (size_t i = 0; i < before.lvdata.size(); ++i) {
    check(after.lvdata[i].offset == at);
    const qs::BookRow& was = before.lvdata[i];
    const qs::BookRow& is = after.lvdata[i];
    checkBook(recordBytes(module, was.offset, before.totalSize(was) + 16),
              recordBytes(patched, is.offset, after.totalSize(is) + 16), dataFile);
    at += after.totalSize(is) + 16;
  }
  for (size_t i = 1; i < before.lvsource.size(); ++i) {
    const qs::SourceRow& was = before.lvsource[i];
    check(after.lvsource[i].offset == at);
    check(recordBytes(patched, at, was.size) == recordBytes(module, was.offset, was.size));
    at += was.size;
  }
  check(at == static_cast<int64_t>(patched.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const unsigned failStep = static_cast<uint8_t>(bytes[0]);
  uint32_t claimed = 0;
  for (int i = 4; i >= 1; --i) claimed = claimed << 8 | static_cast<uint8_t>(bytes[i]);
  const size_t moduleLength = std::min<size_t>(claimed, size - 5);
  const std::string module = bytes.substr(5, moduleLength);
  const std::string dataFile = bytes.substr(5 + moduleLength);

  qs::test::MemoryFileSystem disk;
  disk.put(kModule, module, kTime);
  disk.put(kReference, dataFile, kTime);
  qs::test::FaultyFileSystem files(disk);

  qs::RefTable lvref;
  qs::WalkObserver quiet;
  {
    qs::ReadStream stream = qs::ReadStream::openFile(files, kReference);
    qs::Loaddat(stream, lvref, quiet);
  }
  qs::ReadStream ModuleStream;
  qs::ModuleIndex index;
  qs::ReportList lvdisplay = qs::makeBookDisplayList();
  const qs::ModuleSnapshot seen = qs::snapshotOf(files, kModule);
  check(qs::indexModule(files, kModule, ModuleStream, index, lvdisplay, quiet, {}));

  if (failStep != 0) files.failAtStep = files.steps.size() + failStep;
  // A failure that escapes is reported at the command's boundary; the files must be sound all
  // the same.
  qs::PatchOutcome outcome{qs::PatchResult::kPatchFailed, qs::Refusal::kNone, {}};
  try {
    outcome =
        qs::patchIndexed({files, kModule, kReference, index, lvref, seen}, [] { return true; });
  } catch (const std::exception&) {
  }

  const std::optional<std::string> now = disk.bytes(kModule);
  const std::optional<std::string> backup = disk.bytes(qs::backupPath(kModule));
  check(now.has_value());
  check(!backup || *backup == module);
  check(disk.status(kModule).lastWrite == kTime);
  const std::vector<std::string> paths = disk.paths();
  check(paths.size() == (backup ? 3u : 2u));
  if (outcome.result == qs::PatchResult::kRewritten) {
    check(backup.has_value());
    checkPatched(module, *now, dataFile, index);
  } else {
    check(*now == module);
  }
  return 0;
}
