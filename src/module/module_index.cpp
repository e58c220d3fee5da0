#include "module/module_index.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "module/in_order_work.h"
#include "module/record_access.h"
#include "module/record_chain.h"
#include "module/record_searches.h"

namespace qs {

namespace {

// A search of the walk met the read error: the walk ends where it stands.
struct WalkEnded {};

using Outcome = SubrecordSearch::Outcome;

// How far a record's row got: not begun (its ID search failed), cut short by a failing
// search, or whole. Only a whole row lets the walk go on.
enum class RowState : uint8_t { None, Short, Whole };

RowState fillSourceRow(std::string_view bytes, int64_t p, std::string_view t, int64_t L,
                       SourceRow& row) {
  // The record table looks 16 bytes short of the record's end.
  const int64_t bound = p + L;
  std::array<SubrecordSearch, 2> searches = {SubrecordSearch(t == "SCPT" ? "SCHD" : "NAME", bound),
                                             SubrecordSearch("FNAM", bound)};
  answerSearches(bytes, p + 16, searches);
  if (searches[0].outcome == Outcome::Fails) return RowState::None;
  row.id = cellOf(bytes, searches[0]).data;
  row.filled = 1;
  if (searches[1].outcome == Outcome::Fails) return RowState::Short;
  row.name = cellOf(bytes, searches[1]).data;
  row.offset = p;
  row.size = L + 16;
  row.type = t;
  row.filled = SourceRow::kFilledWhenComplete;
  return RowState::Whole;
}

RowState fillBookRow(std::string_view bytes, int64_t p, int64_t L, BookRow& row) {
  // The ID is searched for books too, with the record table's bound, and not stored;
  // only its failure matters. The book's own searches reach 8 bytes further.
  const int64_t bookBound = p + L + 8;
  constexpr size_t kId = kBookFieldCount;
  constexpr size_t kScroll = kBookFieldCount + 1;
  std::array<SubrecordSearch, kBookFieldCount + 2> searches;
  for (size_t f = 0; f < kBookFieldCount; ++f) searches[f] = {kBookTags[f], bookBound};
  searches[kId] = {"NAME", p + L};
  searches[kScroll] = {"BKDT", bookBound, true};
  answerSearches(bytes, p + 16, searches);
  if (searches[kId].outcome == Outcome::Fails) return RowState::None;

  row.offset = p;
  row.filled = 3;
  for (size_t f = 0; f < kBookFieldCount; ++f) {
    if (searches[f].outcome == Outcome::Fails) return RowState::Short;
    row.fields[f] = cellOf(bytes, searches[f]);
    row.matchSize += row.fields[f].size;
    row.filled += 3;
  }
  row.totalSizeOffset = p + 4;
  row.totalSize = L;
  row.filled += 3;
  if (searches[kScroll].outcome == Outcome::Fails) return RowState::Short;
  if (searches[kScroll].outcome == Outcome::Found) {
    row.bkScroll = static_cast<uint8_t>(bytes[static_cast<size_t>(searches[kScroll].offset) + 16]);
  }
  row.filled += 1;
  return RowState::Whole;
}

std::array<std::string_view, 3> displayCells(const BookRow& row) {
  return {row.fields[kFNAM].data, row.fields[kMODL].data, row.fields[kSCRI].data};
}

void walkInTurn(const ReadStream& stream, int64_t& p, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer) {
  const std::string_view bytes = stream.bytes();
  while (p < stream.size()) {
    if (!stream.holds(p, 8)) throw WalkEnded{};
    const std::string_view t = stream.view(p, 4);
    const int64_t L = lengthField(stream.view(p + 4, 4));
    // The next record's header is a cache miss away; ask for it while this one is read.
#if defined(__GNUC__)
    if (p + L + 16 < stream.size()) __builtin_prefetch(bytes.data() + p + L + 16);
#endif
    RowState state;
    if (t == "BOOK") {
      BookRow& row = index.lvdata.emplace_back();
      state = fillBookRow(bytes, p, L, row);
      if (state == RowState::None) {
        index.lvdata.pop_back();
      } else if (state == RowState::Whole) {
        lvdisplay.addRow(displayCells(row));
      } else {
        lvdisplay.addRow({});  // added with the book row, left empty when that is cut short
      }
    } else {
      SourceRow& row = index.lvsource.emplace_back();
      state = fillSourceRow(bytes, p, t, L, row);
      if (state == RowState::None) index.lvsource.pop_back();
    }
    if (state != RowState::Whole) throw WalkEnded{};
    p += L + 16;
    observer.setProgressPosition(p);
    observer.Antifreeze();
  }
}

// The walk of a large module shared out. Helpers find the record chain (record_chain.h);
// then they answer the records' searches chunk by chunk, each writing its records' rows
// into their places in the tables, which are made as long as every record will need.
// The calling thread goes through the records in order, adds their display rows, tells
// the observer after each one and stops at the first record that failed, as the walk in
// turn does; the tables are then cut back to the rows that walk would have added.
class SplitWalk {
 public:
  SplitWalk(std::string_view bytes, const WalkSplit& split) : bytes_(bytes), split_(split) {}

  void run(int64_t& p, ModuleIndex& index, ReportList& lvdisplay, WalkObserver& observer) {
    chain_ = followRecordChain(bytes_, split_.pieceBytes);
    const size_t perChunk = split_.recordsPerChunk;
    const size_t chunkCount = (chain_.places.size() + perChunk - 1) / perChunk;
    chunks_ = std::make_unique<Chunk[]>(chunkCount);
    size_t sources = 0;
    size_t books = 0;
    for (size_t i = 0; i < chain_.places.size(); ++i) {
      if (i % perChunk == 0) {
        chunks_[i / perChunk].firstSource = sources;
        chunks_[i / perChunk].firstBook = books;
      }
      (chain_.places[i].isBook() ? books : sources) += 1;
    }
    index.lvsource.resize(sources);
    index.lvdata.resize(books);
    sources_ = index.lvsource.data();
    books_ = index.lvdata.data();

    size_t keptSources = 0;
    size_t keptBooks = 0;
    const CutBack cutBack{index, keptSources, keptBooks};
    InOrderWork work(chunkCount, [this](size_t c) { make(c); });
    for (size_t c = 0; c < chunkCount; ++c) {
      work.await(c);
      const Chunk& chunk = chunks_[c];
      size_t shown = 0;
      for (uint32_t k = 0; k < chunk.made; ++k) {
        const RecordPlace& place = chain_.places[c * perChunk + k];
        const RowState state = k + 1 == chunk.made ? chunk.last : RowState::Whole;
        if (place.isBook()) {
          if (state != RowState::None) ++keptBooks;
          if (state == RowState::Whole) {
            const DisplayRow& row = chunk.display[shown++];
            lvdisplay.addRow(row.cells, row.lead);
          } else if (state == RowState::Short) {
            lvdisplay.addRow({});
          }
        } else if (state != RowState::None) {
          ++keptSources;
        }
        if (state != RowState::Whole) throw WalkEnded{};
        p = place.next();
        observer.setProgressPosition(p);
        observer.Antifreeze();
      }
      chunks_[c].display = {};
    }
    if (chain_.cut) throw WalkEnded{};
  }

 private:
  struct DisplayRow {
    std::array<std::string_view, 3> cells;
    ReportList::SortLead lead;
  };

  struct Chunk {
    size_t firstSource = 0;  // in lvsource, of its first record that is not a book
    size_t firstBook = 0;    // in lvdata
    uint32_t made = 0;       // records answered: all whole but perhaps the last
    RowState last = RowState::Whole;
    // Made while the book's cells are in the helper's cache, so that the calling thread
    // reads one line per book.
    std::vector<DisplayRow> display;
  };

  // Leaves the tables with the rows the walk in turn would have added, once the helpers
  // are done with them, however run() is left.
  struct CutBack {
    ModuleIndex& index;
    const size_t& sources;
    const size_t& books;
    ~CutBack() {
      index.lvsource.resize(sources);
      index.lvdata.resize(books);
    }
  };

  static constexpr size_t kAhead = 4;

  void make(size_t c) {
    Chunk& chunk = chunks_[c];
    chunk.made = 0;
    chunk.last = RowState::Whole;
    chunk.display.clear();
    const size_t first = c * split_.recordsPerChunk;
    // Past a record that failed, nothing is needed.
    if (first > firstFailure_.load()) return;
    const size_t last = std::min(chain_.places.size(), first + split_.recordsPerChunk);
    size_t source = chunk.firstSource;
    size_t book = chunk.firstBook;
    for (size_t i = first; i < last; ++i) {
      const RecordPlace& place = chain_.places[i];
      // The records ahead lie where the chain says: ask for their first subrecords while
      // this one is read.
#if defined(__GNUC__)
      if (i + kAhead < chain_.places.size()) {
        __builtin_prefetch(bytes_.data() + chain_.places[i + kAhead].offset + 16);
      }
#endif
      RowState state;
      if (place.isBook()) {
        BookRow& row = books_[book++];
        row = {};  // as new, should this chunk be made again
        state = fillBookRow(bytes_, place.offset, place.length(), row);
        if (state == RowState::Whole) {
          chunk.display.push_back(
              {displayCells(row), ReportList::sortLeadOf(row.fields[kFNAM].data)});
        }
      } else {
        SourceRow& row = sources_[source++];
        row = {};
        state = fillSourceRow(bytes_, place.offset, bytes_.substr(place.offset, 4), place.length(),
                              row);
      }
      if (state != RowState::Whole) {
        chunk.made = static_cast<uint32_t>(i - first + 1);
        chunk.last = state;
        lowerFirstFailure(i);
        return;
      }
    }
    chunk.made = static_cast<uint32_t>(last - first);
  }

  void lowerFirstFailure(size_t record) {
    size_t known = firstFailure_.load();
    while (record < known && !firstFailure_.compare_exchange_weak(known, record)) {
    }
  }

  const std::string_view bytes_;
  const WalkSplit split_;
  RecordChain chain_;
  std::unique_ptr<Chunk[]> chunks_;
  SourceRow* sources_ = nullptr;
  BookRow* books_ = nullptr;
  std::atomic<size_t> firstFailure_{SIZE_MAX};
};

}  // namespace

ReportList makeBookDisplayList() {
  return ReportList({"Name", "Model", "Script"}, true);
}

void Loadsource(ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer, const WalkSplit& split) {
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
    // Record places are held in 32 bits, as the format's offsets are.
    if (size >= split.minBytes && size < kMaxStreamSize && split.recordsPerChunk > 0) {
      SplitWalk(ModuleStream.bytes(), split).run(p, index, lvdisplay, observer);
    } else {
      walkInTurn(ModuleStream, p, index, lvdisplay, observer);
    }
  } catch (const WalkEnded&) {
    index.walkFailed = true;
    ModuleStream.close();
  }
  index.walkEnd = p;
}

}  // namespace qs
