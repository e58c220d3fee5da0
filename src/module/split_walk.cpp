#include "module/split_walk.h"

#include <algorithm>
#include <vector>

#include "module/record_chain.h"
#include "module/record_layout.h"
#include "module/record_rows.h"

namespace qs {

namespace {

// The walk of a large module in one pass over its records: each piece's rows are filled as
// the chain through the piece is found (record_chain.h), by helpers or the calling thread,
// while the record's bytes are in the cache; the calling thread takes the pieces' rows in
// chain order, adds them and their display rows to the tables, tells the observer after
// each record and stops at the first record that failed, as the walk in turn does. Rows of
// records that a wrong guess visited are dropped with the piece.
class OnePassWalk final : public ChainVisitor {
 public:
  OnePassWalk(std::string_view bytes, const WalkSplit& split, ModuleIndex& index,
              ReportList& lvdisplay, WalkObserver& observer)
      : bytes_(bytes),
        split_(split),
        index_(index),
        lvdisplay_(lvdisplay),
        observer_(observer),
        display_(!index.booksOnly),
        store_(index.lvdata.store()) {}

  void run(int64_t& p) {
    const size_t pieceBytes = std::max<size_t>(split_.pieceBytes, 1);
    pieces_.resize((bytes_.size() + pieceBytes - 1) / pieceBytes);
    p_ = &p;
    const ChainEnd ended =
        followChain(bytes_, split_.pieceBytes, *this, [this] { observer_.stillWorking(); });
    if (ended.cut || ended.stopped) throw WalkEnded{};
  }

  void startPiece(size_t piece) override {
    Rows& rows = pieces_[piece];
    rows.books.clear();
    rows.leads.clear();
    rows.sources.clear();
    rows.last = RowState::Whole;
  }

  bool visit(size_t piece, const RecordPlace& place) override {
    Rows& rows = pieces_[piece];
    rows.last = fill(place, rows);
    return rows.last == RowState::Whole;
  }

  bool take(size_t piece, std::span<const RecordPlace> places, size_t from) override {
    Rows& rows = pieces_[piece];
    reserveFrom(piece, rows);
    // Rows of the records before `from` came from a wrong guess.
    size_t book = 0;
    size_t source = 0;
    for (size_t k = 0; k < from; ++k) ++(places[k].isBook() ? book : source);
    for (size_t k = from; k < places.size(); ++k) {
      const RecordPlace& place = places[k];
      const RowState state = k + 1 == places.size() ? rows.last : RowState::Whole;
      if (place.isBook()) {
        const bool whole = state == RowState::Whole;
        settle(place, state, &rows.books[book], display_ && whole ? rows.leads[book] : SortLead{});
        ++book;
      } else {
        settle(place, state, display_ ? &rows.sources[source++] : nullptr);
      }
      if (state != RowState::Whole) return false;
    }
    // The piece is done with; its storage goes back for the pieces to come.
    rows = {};
    return true;
  }

  bool takeAlone(const RecordPlace& place) override {
    Rows rows;
    const RowState state = fill(place, rows);
    if (place.isBook()) {
      settle(place, state, &rows.books[0], rows.leads.empty() ? SortLead{} : rows.leads[0]);
    } else {
      settle(place, state, rows.sources.empty() ? nullptr : &rows.sources[0]);
    }
    return state == RowState::Whole;
  }

 private:
  using SortLead = ReportList::SortLead;

  // A piece's rows as its visits filled them: every book's, its display lead where whole,
  // the other records' where the display needs them; how the last visited record ended.
  // A line each, as the pieces' places (record_chain.cpp).
  struct alignas(64) Rows {
    std::vector<BookRow> books;
    std::vector<SortLead> leads;
    std::vector<SourceRow> sources;
    RowState last = RowState::Whole;
  };

  // A record the record table is not kept for, and whose searches stay inside the file
  // whatever it holds.
  bool sourceKnownWhole(const RecordPlace& place) const {
    return sourceRowIsWhole(static_cast<int64_t>(bytes_.size()), place.offset, place.length());
  }

  RowState fill(const RecordPlace& place, Rows& rows) const {
    if (place.isBook()) {
      BookRow& row = rows.books.emplace_back();
      const RowState state = fillBookRow(bytes_, place.offset, place.length(), row, store_);
      // Made while the book's cells are in the cache of the thread that read them.
      if (display_) {
        rows.leads.push_back(state == RowState::Whole
                                 ? ReportList::sortLeadOf(store_.field(bytes_, row, kFNAM).data)
                                 : SortLead{});
      }
      return state;
    }
    if (!display_ && sourceKnownWhole(place)) return RowState::Whole;
    SourceRow unkept;
    SourceRow& row = display_ ? rows.sources.emplace_back() : unkept;
    return fillSourceRow(bytes_, place.offset, bytes_.substr(place.offset, 4), place.length(), row);
  }

  // The record's rows as the walk in turn leaves them; `row` is null for a record whose
  // row is not kept.
  void settle(const RecordPlace& place, RowState state, const BookRow* row, SortLead lead) {
    if (state != RowState::None) index_.lvdata.push_back(*row);
    if (display_) {
      settleRow(state, true, lvdisplay_, [&] {
        lvdisplay_.addBookRow(static_cast<uint32_t>(index_.lvdata.size() - 1), lead);
      });
    }
    passed(place, state);
  }
  void settle(const RecordPlace& place, RowState state, const SourceRow* row) {
    if (row != nullptr && state != RowState::None) index_.lvsource.push_back(*row);
    passed(place, state);
  }

  void passed(const RecordPlace& place, RowState state) {
    if (state != RowState::Whole) return;
    *p_ = place.next();
    observer_.setProgressPosition(*p_);
    observer_.Antifreeze();
  }

  // The tables' room, once, from the rows of the first piece the chain goes through in
  // full: as many again for every piece as it filled, and a quarter more. A module whose
  // records grow denser later grows its tables by doubling from there.
  void reserveFrom(size_t piece, const Rows& rows) {
    if (reserved_) return;
    reserved_ = true;
    const size_t later = pieces_.size() - piece;
    const size_t most = bytes_.size() / kRecordHeaderSize + 1;
    const auto room = [later, most](size_t rowsThere) {
      return std::min(most, rowsThere * later * 5 / 4 + 64);
    };
    index_.lvdata.reserve(index_.lvdata.size() + room(rows.books.size()));
    if (display_) index_.lvsource.reserve(index_.lvsource.size() + room(rows.sources.size()));
  }

  const std::string_view bytes_;
  const WalkSplit split_;
  ModuleIndex& index_;
  ReportList& lvdisplay_;
  WalkObserver& observer_;
  const bool display_;
  BookRows& store_;
  std::vector<Rows> pieces_;
  int64_t* p_ = nullptr;
  bool reserved_ = false;
};

}  // namespace

void walkSplit(std::string_view bytes, const WalkSplit& split, int64_t& p, ModuleIndex& index,
               ReportList& lvdisplay, WalkObserver& observer) {
  OnePassWalk(bytes, split, index, lvdisplay, observer).run(p);
}

}  // namespace qs
