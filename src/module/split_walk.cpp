#include "module/split_walk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "module/in_order_work.h"
#include "module/record_chain.h"
#include "module/record_layout.h"
#include "module/record_rows.h"
#include "platform/prefetch.h"

namespace qs {

namespace {

// The walk of a large module shared out. The record chain is found first (record_chain.h);
// then helpers, or the calling thread, answer the records' searches chunk by chunk, each
// writing its records' rows
// into their places in the tables, which are made as long as every record will need.
// The calling thread goes through the records in order, adds their display rows, tells
// the observer after each one and stops at the first record that failed, as the walk in
// turn does; the tables are then cut back to the rows that walk would have added.
class SplitWalk {
 public:
  SplitWalk(std::string_view bytes, const WalkSplit& split) : bytes_(bytes), split_(split) {}

  void run(int64_t& p, ModuleIndex& index, ReportList& lvdisplay, WalkObserver& observer) {
    const auto stillWorking = [&observer] { observer.stillWorking(); };
    chain_ = followRecordChain(bytes_, split_.pieceBytes, stillWorking);
    stillWorking();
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
    const bool display = !index.booksOnly;
    if (display) index.lvsource.resize(sources);
    index.lvdata.resize(books);
    leads_ = display ? lvdisplay.reserveBookRows(books) : nullptr;
    sources_ = display ? index.lvsource.data() : nullptr;
    books_ = index.lvdata.data();
    store_ = &index.lvdata.store();
    stillWorking();

    size_t keptSources = 0;
    size_t keptBooks = 0;
    const CutBack cutBack{index, keptSources, keptBooks};
    InOrderWork work(chunkCount, [this](size_t c, bool) { make(c); });
    for (size_t c = 0; c < chunkCount; ++c) {
      work.await(c);
      const Chunk& chunk = chunks_[c];
      for (uint32_t k = 0; k < chunk.made; ++k) {
        const RecordPlace& place = chain_.places[c * perChunk + k];
        const RowState state = k + 1 == chunk.made ? chunk.last : RowState::Whole;
        // A whole book's display row is the book's own place; a helper wrote its lead.
        const bool kept =
            display
                ? settleRow(state, place.isBook(), lvdisplay,
                            [&] { lvdisplay.addBookRowAhead(static_cast<uint32_t>(keptBooks)); })
                : state != RowState::None;
        if (kept) ++(place.isBook() ? keptBooks : keptSources);
        if (state != RowState::Whole) throw WalkEnded{};
        p = place.next();
        observer.setProgressPosition(p);
        observer.Antifreeze();
      }
    }
    if (chain_.cut) throw WalkEnded{};
  }

 private:
  struct Chunk {
    size_t firstSource = 0;  // in lvsource, of its first record that is not a book
    size_t firstBook = 0;    // in lvdata
    uint32_t made = 0;       // records answered: all whole but perhaps the last
    RowState last = RowState::Whole;
  };

  // Leaves the tables with the rows the walk in turn would have added, once the helpers
  // are done with them, however run() is left.
  struct CutBack {
    ModuleIndex& index;
    const size_t& sources;
    const size_t& books;
    ~CutBack() {
      if (!index.booksOnly) index.lvsource.resize(sources);
      index.lvdata.resize(books);
    }
  };

  static constexpr size_t kAhead = 8;
  // What a record's searches read first: its header and the subrecords in the first few
  // cache lines, where a book has every small one.
  static constexpr int64_t kAheadBytes = 256;

  void prefetchRecord(const RecordPlace& place) const {
    prefetchBytes(bytes_.data() + place.offset,
                  std::min(kAheadBytes, place.length() + kRecordHeaderSize));
  }

  void make(size_t c) {
    Chunk& chunk = chunks_[c];
    chunk.made = 0;
    chunk.last = RowState::Whole;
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
      if (i + kAhead < chain_.places.size()) prefetchRecord(chain_.places[i + kAhead]);
      RowState state;
      if (place.isBook()) {
        BookRow& row = books_[book];
        row = {};  // as new, should this chunk be made again
        state = fillBookRow(bytes_, place.offset, place.length(), row, *store_);
        // Made while the book's cells are in the helper's cache, so that the calling thread
        // reads one line per book.
        if (state == RowState::Whole && leads_ != nullptr) {
          leads_[book] = ReportList::sortLeadOf(store_->field(bytes_, row, kFNAM).data);
        }
        ++book;
      } else if (sources_ == nullptr && sourceRowIsWhole(static_cast<int64_t>(bytes_.size()),
                                                         place.offset, place.length())) {
        state = RowState::Whole;
      } else {
        SourceRow unkept;
        SourceRow& row = sources_ != nullptr ? sources_[source++] : unkept;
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
  BookRows* store_ = nullptr;
  ReportList::SortLead* leads_ = nullptr;  // the display rows' leads, by book
  std::atomic<size_t> firstFailure_{SIZE_MAX};
};

}  // namespace

void walkSplit(std::string_view bytes, const WalkSplit& split, int64_t& p, ModuleIndex& index,
               ReportList& lvdisplay, WalkObserver& observer) {
  SplitWalk(bytes, split).run(p, index, lvdisplay, observer);
}

}  // namespace qs
