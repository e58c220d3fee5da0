#include "module/module_index.h"

#include <array>

#include "module/record_access.h"
#include "module/record_searches.h"

namespace qs {

namespace {

// A search of the walk met the read error: the walk ends where it stands.
struct WalkEnded {};

const SubrecordSearch& require(const SubrecordSearch& search) {
  if (search.outcome == SubrecordSearch::Outcome::Fails) throw WalkEnded{};
  return search;
}

void indexRecord(const ReadStream& stream, int64_t p, std::string_view t, int64_t L,
                 ModuleIndex& index) {
  // The record table looks 16 bytes short of the record's end.
  const int64_t bound = p + L;
  std::array<SubrecordSearch, 2> searches = {SubrecordSearch(t == "SCPT" ? "SCHD" : "NAME", bound),
                                             SubrecordSearch("FNAM", bound)};
  answerSearches(stream, p + 16, searches);
  const SubrecordCell id = cellOf(stream, require(searches[0]));
  SourceRow& row = index.lvsource.emplace_back();
  row.id = id.data;
  row.filled = 1;
  row.name = cellOf(stream, require(searches[1])).data;
  row.offset = p;
  row.size = L + 16;
  row.type = t;
  row.filled = SourceRow::kFilledWhenComplete;
}

void indexBook(const ReadStream& stream, int64_t p, int64_t L, ModuleIndex& index,
               ReportList& lvdisplay) {
  // The ID is searched for books too, with the record table's bound, and not stored;
  // only its failure matters. The book's own searches reach 8 bytes further.
  const int64_t bookBound = p + L + 8;
  constexpr size_t kId = kBookFieldCount;
  constexpr size_t kScroll = kBookFieldCount + 1;
  std::array<SubrecordSearch, kBookFieldCount + 2> searches;
  for (size_t f = 0; f < kBookFieldCount; ++f) searches[f] = {kBookTags[f], bookBound};
  searches[kId] = {"NAME", p + L};
  searches[kScroll] = {"BKDT", bookBound, true};
  answerSearches(stream, p + 16, searches);
  require(searches[kId]);

  BookRow& row = index.lvdata.emplace_back();
  try {
    row.offset = p;
    row.filled = 3;
    for (size_t f = 0; f < kBookFieldCount; ++f) {
      row.fields[f] = cellOf(stream, require(searches[f]));
      row.matchSize += row.fields[f].size;
      row.filled += 3;
    }
    row.totalSizeOffset = p + 4;
    row.totalSize = L;
    row.filled += 3;
    if (require(searches[kScroll]).outcome == SubrecordSearch::Outcome::Found) {
      row.bkScroll =
          static_cast<uint8_t>(stream.bytes()[static_cast<size_t>(searches[kScroll].offset) + 16]);
    }
    row.filled += 1;
  } catch (const WalkEnded&) {
    // Its display row was added before the book row was filled, and stays empty.
    lvdisplay.addRow({});
    throw;
  }
  lvdisplay.addRow({row.fields[kFNAM].data, row.fields[kMODL].data, row.fields[kSCRI].data});
}

}  // namespace

ReportList makeBookDisplayList() {
  return ReportList({"Name", "Model", "Script"}, true);
}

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

  int64_t p = 0;
  try {
    while (p < ModuleStream.size()) {
      if (!ModuleStream.holds(p, 8)) throw WalkEnded{};
      const std::string_view t = ModuleStream.view(p, 4);
      const int64_t L = lengthField(ModuleStream.view(p + 4, 4));
      // The next record's header is a cache miss away; ask for it while this one is read.
#if defined(__GNUC__)
      if (p + L + 16 < ModuleStream.size()) {
        __builtin_prefetch(ModuleStream.bytes().data() + p + L + 16);
      }
#endif
      if (t == "BOOK") {
        indexBook(ModuleStream, p, L, index, lvdisplay);
      } else {
        indexRecord(ModuleStream, p, t, L, index);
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
