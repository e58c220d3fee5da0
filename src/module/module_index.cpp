#include "module/module_index.h"

#include "module/record_access.h"

namespace qs {

namespace {

// The searches of one record, answered from a single pass over its subrecord headers.
// Each answer, found or not and failing or not, is the one the plain search loop of
// record_access gives for the same start, bound and tag.
class RecordSubrecords {
 public:
  enum class Outcome { Found, Missing, Fails };
  struct Answer {
    Outcome outcome = Outcome::Missing;
    int64_t offset = 0;
    int32_t length = 0;
  };

  // Reads the headers from `start` while below `bound` and the end of the file.
  void load(const ReadStream& stream, int64_t start, int64_t bound) {
    entries_.clear();
    headerFailsAt_ = kNone;
    const int64_t size = stream.size();
    int64_t q = start;
    while (q < size && q < bound) {
      if (!stream.holds(q, 8)) {
        headerFailsAt_ = q;
        return;
      }
      const std::string_view header = stream.view(q, 8);
      const int32_t n = lengthField(header.substr(4));
      entries_.push_back({q, n, header.substr(0, 4), stream.holds(q + 8, n), stream.holds(q + 16, 1)});
      q += int64_t{n} + 8;
    }
  }

  // `ninthByte` asks as GetSpecificHex does: it reads offset + 16 instead of the data.
  Answer find(std::string_view tag, int64_t bound, bool ninthByte = false) const {
    for (const Entry& entry : entries_) {
      if (entry.offset >= bound) return {};
      if (!(ninthByte ? entry.ninthByteInFile : entry.dataInFile)) return {Outcome::Fails};
      if (sameText(entry.tag, tag)) return {Outcome::Found, entry.offset, entry.length};
    }
    if (headerFailsAt_ != kNone && headerFailsAt_ < bound) return {Outcome::Fails};
    return {};
  }

 private:
  struct Entry {
    int64_t offset;
    int32_t length;
    std::string_view tag;
    bool dataInFile;
    bool ninthByteInFile;
  };
  static constexpr int64_t kNone = -1;
  std::vector<Entry> entries_;
  int64_t headerFailsAt_ = kNone;  // where a header ran past the end of the file
};

struct WalkEnded {};

RecordSubrecords::Answer require(RecordSubrecords::Answer answer) {
  if (answer.outcome == RecordSubrecords::Outcome::Fails) throw WalkEnded{};
  return answer;
}

SubrecordCell cellOf(const ReadStream& stream, RecordSubrecords::Answer answer) {
  if (answer.outcome != RecordSubrecords::Outcome::Found) return {};
  return {stream.view(answer.offset + 8, answer.length), answer.offset, int64_t{answer.length} + 8};
}

}  // namespace

ReportList makeBookDisplayList() { return ReportList({"Name", "Model", "Script"}, true); }

void Loadsource(ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer) {
  index.clear();
  lvdisplay.clear();
  observer.disableButtons();
  const int64_t size = ModuleStream.size();
  observer.setProgressMax(size);
  observer.setProgressPosition(0);

  index.bytes = ModuleStream.buffer();
  index.fileSize = size;
  lvdisplay.keep(ModuleStream.buffer());

  RecordSubrecords subrecords;
  int64_t p = 0;
  try {
    while (p < ModuleStream.size()) {
      if (!ModuleStream.holds(p, 8)) throw WalkEnded{};
      const std::string_view t = ModuleStream.view(p, 4);
      const int64_t L = lengthField(ModuleStream.view(p + 4, 4));
      const bool isBook = t == "BOOK";
      const int64_t start = p + 16;
      const int64_t tableBound = p + L;
      const int64_t bookBound = p + L + 8;
      subrecords.load(ModuleStream, start, bookBound);

      const auto id = require(subrecords.find(t == "SCPT" ? "SCHD" : "NAME", tableBound));
      if (!isBook) {
        SourceRow& row = index.lvsource.emplace_back();
        row.id = cellOf(ModuleStream, id).data;
        row.filled = 1;
        row.name = cellOf(ModuleStream, require(subrecords.find("FNAM", tableBound))).data;
        row.offset = p;
        row.size = L + 16;
        row.type = t;
        row.filled = SourceRow::kFilledWhenComplete;
      } else {
        BookRow& row = index.lvdata.emplace_back();
        bool displayed = false;
        try {
          row.offset = p;
          row.filled = 3;
          for (int f = 0; f < kBookFieldCount; ++f) {
            row.fields[f] = cellOf(ModuleStream, require(subrecords.find(kBookTags[f], bookBound)));
            row.matchSize += row.fields[f].size;
            row.filled += 3;
          }
          row.totalSizeOffset = p + 4;
          row.totalSize = L;
          row.filled += 3;
          const auto bkdt = require(subrecords.find("BKDT", bookBound, true));
          if (bkdt.outcome == RecordSubrecords::Outcome::Found) {
            row.bkScroll = static_cast<uint8_t>(ModuleStream.view(bkdt.offset + 16, 1)[0]);
          }
          row.filled += 1;
          lvdisplay.addRow({row.fields[kFNAM].data, row.fields[kMODL].data, row.fields[kSCRI].data});
          displayed = true;
        } catch (const WalkEnded&) {
          // The display row was added before its cells were filled.
          if (!displayed) lvdisplay.addRow({});
          throw;
        }
      }
      p += L + 16;
      observer.setProgressPosition(p);
      observer.Antifreeze();
    }
  } catch (const WalkEnded&) {
    index.walkFailed = true;
    ModuleStream.close();
  }
  index.walkEnd = p;
}

}  // namespace qs
