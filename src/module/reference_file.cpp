#include "module/reference_file.h"

#include <algorithm>

#include "module/record_access.h"
#include "module/record_layout.h"
#include "platform/ansi_order.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/this_system.h"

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

std::string referenceFilePathIn(FileSystem& fileSystem, const std::string& programFolder) {
  std::string beside = programFolder + kReferenceFileName;
  // A Windows program keeps its data beside it.
  if (kBuiltForWindows || programFolder.size() < 2 || fileSystem.exists(beside)) return beside;
  // Installed as the file system hierarchy has it: programs in PREFIX/bin, data in
  // PREFIX/share/NAME.
  const std::string_view above =
      folderPart(std::string_view(programFolder).substr(0, programFolder.size() - 1));
  std::string installed = std::string(above) + "share/qspatcher/" + kReferenceFileName;
  if (!above.empty() && fileSystem.exists(installed)) return installed;
  return beside;
}

std::string referenceFilePath() {
  return referenceFilePathIn(systemFileSystem(), programFolder());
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
