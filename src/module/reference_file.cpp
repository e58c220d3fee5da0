#include "module/reference_file.h"

#include <algorithm>

#include "module/record_access.h"
#include "module/record_layout.h"
#include "platform/ansi_order.h"
#include "platform/path.h"

namespace qs {

namespace {

// The one subrecord at p, bound p + L: taken when its tag fits and it holds data.
SubrecordCell takePlace(ReadStream& stream, int64_t p, int64_t length, std::string_view tag) {
  SubrecordCell cell;
  cell.data = GetSpecificData(stream, p, p + length, tag);
  cell.offset = GetSpecificOffSet(stream, p, p + length, tag);
  cell.size = GetSpecificSize(stream, p, p + length, tag);
  return cell;
}

int64_t lengthAt(ReadStream& stream, int64_t p) {
  stream.seek(p);
  GetWord(stream);
  return GetValue(stream);
}

}  // namespace

std::string referenceFilePath() {
  return programFolder() + kReferenceFileName;
}

void Loaddat(ReadStream& ModuleStream, RefTable& lvref, WalkObserver& observer) {
  lvref.clear();
  lvref.bytes = ModuleStream.buffer();
  int64_t p = kLeadingBlockSize;
  try {
    while (p < ModuleStream.size()) {
      RefRow row;
      int64_t length = lengthAt(ModuleStream, p);
      row.modl = takePlace(ModuleStream, p, length, "MODL");
      p += length + kSubrecordHeaderSize;
      length = lengthAt(ModuleStream, p);
      row.scri = takePlace(ModuleStream, p, length, "SCRI");
      p += length + kSubrecordHeaderSize;
      length = lengthAt(ModuleStream, p);
      row.name = takePlace(ModuleStream, p, length, "NAME");
      p += length + kSubrecordHeaderSize;
      lvref.rows.push_back(row);
      observer.Antifreeze();
    }
  } catch (const ReadError&) {
    // The entry cut short is dropped: a row half read would carry offsets of a script
    // that the rewriter could not copy.
  }
  std::stable_sort(lvref.rows.begin(), lvref.rows.end(), [](const RefRow& a, const RefRow& b) {
    return ansiCompare(a.modl.data, b.modl.data) < 0;
  });
}

}  // namespace qs
