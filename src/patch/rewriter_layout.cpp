#include "patch/rewriter_layout.h"

#include <algorithm>
#include <array>
#include <optional>

#include "module/header_step.h"
#include "module/in_order_work.h"
#include "module/module_index.h"
#include "module/record_access.h"
#include "module/record_layout.h"
#include "module/reference_file.h"
#include "platform/prefetch.h"

namespace qs {

namespace {

class PieceList {
 public:
  void module(int64_t offset, int64_t size) {
    if (size == 0) return;
    // Records and subrecords that already stand in order move as one range.
    if (!pieces_.empty() && pieces_.back().from == Piece::From::kModule &&
        pieces_.back().offset + pieces_.back().size == offset) {
      pieces_.back().size += size;
    } else {
      pieces_.push_back({Piece::From::kModule, offset, size, 0});
    }
    total_ += size;
  }
  void dataFile(int64_t offset, int64_t size) {
    pieces_.push_back({Piece::From::kDataFile, offset, size, 0});
    total_ += size;
  }
  void length(int64_t value) {
    pieces_.push_back({Piece::From::kLength, 0, 4, static_cast<uint32_t>(value)});
    total_ += 4;
  }
  void append(const PieceList& other) {
    for (const Piece& piece : other.pieces_) {
      if (piece.from == Piece::From::kModule) {
        module(piece.offset, piece.size);
      } else {
        pieces_.push_back(piece);
        total_ += piece.size;
      }
    }
  }
  void clear() {
    pieces_.clear();
    total_ = 0;
  }
  void reserve(size_t count) { pieces_.reserve(count); }
  std::vector<Piece>& pieces() { return pieces_; }
  int64_t total() const { return total_; }

 private:
  std::vector<Piece> pieces_;
  int64_t total_ = 0;
};

struct Subrecord {
  int64_t offset;
  int64_t size;
  std::string_view tag;
};

// The subrecords of [start, end) when their headers fill it exactly; false when they do not.
bool tile(std::string_view bytes, int64_t start, int64_t end, std::vector<Subrecord>& out) {
  out.clear();
  int64_t q = start;
  while (q < end) {
    const SubrecordStep sub = subrecordAt(bytes, q, end);
    if (!sub.whole(end)) return false;
    out.push_back({q, sub.size(), sub.tag()});
    q = sub.next();
  }
  return true;
}

// Whether the subrecords' headers fill [start, end) exactly, as `tile` tells without a list.
bool tiles(std::string_view bytes, int64_t start, int64_t end) {
  for (int64_t q = start; q < end;) {
    const SubrecordStep sub = subrecordAt(bytes, q, end);
    if (!sub.whole(end)) return false;
    q = sub.next();
  }
  return true;
}

// The planner reads each record's subrecord headers one after another, each a wait on
// memory: asked for some records ahead, they are there when it comes to them.
constexpr size_t kPrefetchAhead = 8;
constexpr int64_t kPrefetchMost = 4096;  // of a record, from its start

void prefetch(std::string_view bytes, int64_t offset, int64_t size) {
  prefetchBytes(bytes.data() + offset, std::min(size, kPrefetchMost));
}

// A book whose subrecords fill it is read inside it by every data search; only the BKDT
// search reads past a subrecord, the byte at its offset + 16, for each it passes below its
// bound (the record's end - 8) until BKDT. Fed the subrecords in the order written.
class HexReads {
 public:
  explicit HexReads(int64_t length) : length_(length) {}
  void next(std::string_view tag, int64_t size) {
    if (done_) return;
    // At or past the bound: not examined.
    if (!fitsBefore(at_, kSubrecordHeaderSize + 1, length_)) {
      done_ = true;
      return;
    }
    // Its byte at offset + 16 lies past the record.
    if (!fitsBefore(at_, kNinthDataByte + 1, length_)) {
      within_ = false;
      done_ = true;
      return;
    }
    done_ = sameText(tag, "BKDT");
    at_ += size;
  }
  bool within() const { return within_; }

 private:
  int64_t length_;
  int64_t at_ = 0;  // from the record's data, whose length is length_
  bool done_ = false;
  bool within_ = true;
};

class BookPlanner {
 public:
  BookPlanner(const ModuleIndex& index, const RefTable& lvref)
      : bytes_(index.view()), index_(index), lvref_(lvref) {}

  // Appends the book as it is to be written; what became of its script, for a book without
  // one that an entry has a script for.
  std::optional<BookPlan> plan(const BookRow& book, PieceList& out) {
    const int64_t start = book.offset;
    const int64_t length = index_.totalSize(book);
    readsWithin_ = false;  // until the layout below shows it
    const int64_t end = start + kRecordHeaderSize + length;
    if (!tile(bytes_, start + kRecordHeaderSize, end, subrecords_)) {
      out.module(start, kRecordHeaderSize + length);
      return unknownLayout(book);
    }
    std::array<int, kBookFieldCount> at;
    at.fill(-1);
    placed_.assign(subrecords_.size(), false);
    for (int f = 0; f < kBookFieldCount; ++f) {
      const SubrecordCell cell = index_.field(book, static_cast<size_t>(f));
      if (!cell.present()) continue;
      at[f] = find(cell);
      if (at[f] < 0) {  // the table does not describe these bytes: touch nothing
        out.module(start, kRecordHeaderSize + length);
        return unknownLayout(book);
      }
      placed_[static_cast<size_t>(at[f])] = true;
    }

    const RefRow* script = index_.hasScript(book) ? nullptr : chooseScript(index_, book, lvref_);
    // An SCRI without data is no script: the added one takes its place, and the game would
    // read an empty one before or after it.
    dropped_.assign(subrecords_.size(), false);
    int64_t newLength = length;
    if (script != nullptr) {
      newLength += script->scri.size;
      for (size_t i = 0; i < subrecords_.size(); ++i) {
        if (!placed_[i] && subrecords_[i].size == 8 && sameText(subrecords_[i].tag, "SCRI")) {
          dropped_[i] = true;
          newLength -= 8;
        }
      }
    }
    std::optional<BookPlan> outcome;
    if (script != nullptr) outcome = BookPlan{0, BookOutcome::kGains, script};
    if (newLength > kMaxRecordLength) {
      if (outcome) outcome->outcome = BookOutcome::kTooLong;
      script = nullptr;
      dropped_.assign(subrecords_.size(), false);
      newLength = length;
    }

    out.module(start, 4);
    out.length(newLength);
    out.module(start + kTagAndLengthSize, kRecordHeaderSize - kTagAndLengthSize);
    HexReads hex(newLength);
    for (int f = 0; f < kBookFieldCount; ++f) {
      if (at[f] >= 0) {
        const Subrecord& sub = subrecords_[static_cast<size_t>(at[f])];
        out.module(sub.offset, sub.size);
        hex.next(sub.tag, sub.size);
      } else if (f == kSCRI && script != nullptr) {
        out.dataFile(script->scri.offset, script->scri.size);
        hex.next("SCRI", script->scri.size);
      }
    }
    for (size_t i = 0; i < subrecords_.size(); ++i) {
      if (!placed_[i] && !dropped_[i]) {
        out.module(subrecords_[i].offset, subrecords_[i].size);
        hex.next(subrecords_[i].tag, subrecords_[i].size);
      }
    }
    readsWithin_ = hex.within();
    return outcome;
  }

  // Whether every read of the walk over the book as last planned stays inside it; false when
  // that is unknown (a book written as it stands).
  bool readsWithin() const { return readsWithin_; }

 private:
  std::optional<BookPlan> unknownLayout(const BookRow& book) const {
    if (index_.hasScript(book)) return std::nullopt;
    const RefRow* script = chooseScript(index_, book, lvref_);
    if (script == nullptr) return std::nullopt;
    return BookPlan{0, BookOutcome::kUnknownLayout, script};
  }

  int find(const SubrecordCell& cell) const {
    for (size_t i = 0; i < subrecords_.size(); ++i) {
      if (subrecords_[i].offset == cell.offset && subrecords_[i].size == cell.size) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  std::string_view bytes_;
  const ModuleIndex& index_;
  const RefTable& lvref_;
  std::vector<Subrecord> subrecords_;
  std::vector<bool> placed_;
  std::vector<bool> dropped_;
  bool readsWithin_ = true;
};

// The bytes a list of pieces stands for, as the rewrite writes them.
std::string materialize(const std::vector<Piece>& pieces, std::string_view module,
                        std::string_view dataFile) {
  class Text final : public PieceSink {
   public:
    Text(std::string_view module, std::string_view dataFile)
        : module_(module), dataFile_(dataFile) {}
    void module(int64_t offset, int64_t size) override { append(module_, offset, size); }
    void dataFile(int64_t offset, int64_t size) override { append(dataFile_, offset, size); }
    void bytes(std::string_view bytes) override { out.append(bytes); }
    std::string out;

   private:
    void append(std::string_view from, int64_t offset, int64_t size) {
      out.append(from.substr(static_cast<size_t>(offset), static_cast<size_t>(size)));
    }
    std::string_view module_;
    std::string_view dataFile_;
  } text(module, dataFile);
  writePieces(pieces, text);
  return std::move(text.out);
}

// Whether the walk reads `bytes` as a module through to its end.
bool indexesWhole(std::string bytes) {
  ReadStream stream = ReadStream::fromBytes(std::move(bytes));
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  Loadsource(stream, index, lvdisplay, quiet);
  return index.readToEnd();
}

// Whether every read of the walk over a record that is not a book stays inside it; true
// without a copy when its subrecords fill it.
bool readsWithin(std::string_view bytes, int64_t offset, int64_t size) {
  if (tiles(bytes, offset + kRecordHeaderSize, offset + size)) return true;
  return indexesWhole(
      std::string(bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size))));
}

// Where the leading block goes in a header whose subrecords fill it: right after the masters
// (the last DATA that directly follows a MAST), for a saved game's header goes on after them
// and readers take no master past its screenshot; else right after HEDR; else at the end.
int64_t blockPlace(const std::vector<Subrecord>& header, int64_t end) {
  for (size_t i = header.size(); i-- > 1;) {
    if (sameText(header[i].tag, "DATA") && sameText(header[i - 1].tag, "MAST")) {
      return header[i].offset + header[i].size;
    }
  }
  if (!header.empty() && sameText(header.front().tag, "HEDR")) {
    return header.front().offset + header.front().size;
  }
  return end;
}

// Whether the header names the block's master already: one of its MAST subrecords holds the
// block's MAST data, wherever it stands; a header that does not tile ends with the block.
bool holdsBlock(std::string_view bytes, const SourceRow& header, bool headerTiles,
                const std::vector<Subrecord>& headerSubrecords, std::string_view block,
                const std::vector<Subrecord>& blockSubrecords) {
  if (!headerTiles) {
    return header.size >= kRecordHeaderSize + kLeadingBlockSize &&
           bytes.substr(static_cast<size_t>(header.size - kLeadingBlockSize),
                        static_cast<size_t>(kLeadingBlockSize)) == block;
  }
  const auto dataOf = [](std::string_view from, const Subrecord& sub) {
    return from.substr(static_cast<size_t>(sub.offset + kSubrecordHeaderSize),
                       static_cast<size_t>(sub.size - kSubrecordHeaderSize));
  };
  for (const Subrecord& ours : blockSubrecords) {
    if (!sameText(ours.tag, "MAST")) continue;
    const std::string_view master = dataOf(block, ours);
    for (const Subrecord& theirs : headerSubrecords) {
      if (sameText(theirs.tag, "MAST") && sameText(dataOf(bytes, theirs), master)) return true;
    }
  }
  return false;
}

constexpr size_t kPiecesPerBook = 4;  // a guess that spares most regrowth of the list
constexpr size_t kHeaderPieces = 5;

bool coversFile(const ModuleIndex& index) {
  return index.readToEnd() && index.bytes != nullptr &&
         static_cast<int64_t>(index.bytes->size()) == index.fileSize;
}

// A run of books as they are to be written, planned apart from the others.
struct BookPart {
  PieceList pieces;
  std::vector<BookPlan> books;
  int gaining = 0;
  bool readsWithin = true;  // every read of the walk over these books stays inside them
};

void planBooks(const ModuleIndex& index, const RefTable& lvref, std::string_view dataFile,
               size_t from, size_t to, BookPart& part) {
  part = BookPart{};  // made again on the caller after a helper failed half-way
  part.pieces.reserve((to - from) * kPiecesPerBook);
  const std::string_view bytes = *index.bytes;
  BookPlanner planner(index, lvref);
  PieceList one;
  for (size_t row = from; row < to; ++row) {
    const BookRow& book = index.lvdata[row];
    if (row + kPrefetchAhead < to) {
      // Of a book, its header and its fields' headers: its text is not read here.
      const BookRow& ahead = index.lvdata[row + kPrefetchAhead];
      prefetch(bytes, ahead.offset, 1);
      for (size_t f = 0; f < kBookFieldCount; ++f) {
        const SubrecordCell cell = index.field(ahead, f);
        if (cell.present()) prefetch(bytes, cell.offset, 1);
      }
    }
    one.clear();
    if (std::optional<BookPlan> outcome = planner.plan(book, one)) {
      if (outcome->outcome == BookOutcome::kGains) ++part.gaining;
      outcome->row = row;
      part.books.push_back(*outcome);
    }
    if (part.readsWithin && !planner.readsWithin()) {
      part.readsWithin = indexesWhole(materialize(one.pieces(), bytes, dataFile));
    }
    part.pieces.append(one);
  }
}

bool recordsWithin(const ModuleIndex& index, size_t from, size_t to) {
  const std::string_view bytes = *index.bytes;
  for (size_t r = from; r < to; ++r) {
    if (r + kPrefetchAhead < to) {
      const SourceRow& ahead = index.lvsource[r + kPrefetchAhead];
      prefetch(bytes, ahead.offset, ahead.size);
    }
    if (!readsWithin(bytes, index.lvsource[r].offset, index.lvsource[r].size)) return false;
  }
  return true;
}

// A large module's books and records are planned in parts, on the helpers too where there
// are any; below this the helpers would cost more than they share.
constexpr size_t kBooksPerPart = 2048;
constexpr size_t kRecordsPerPart = 4096;
constexpr size_t kPartsFrom = size_t{4} << 20;  // module bytes

// The books' parts, then the records' (the header left out), each made once when it is
// first asked for or by a helper before.
class PlanParts {
 public:
  PlanParts(const ModuleIndex& index, const RefTable& lvref, std::string_view dataFile,
            size_t booksPerPart, size_t recordsPerPart)
      : index_(index),
        lvref_(lvref),
        dataFile_(dataFile),
        booksPerPart_(booksPerPart),
        recordsPerPart_(recordsPerPart),
        books_(partsOf(index.lvdata.size(), booksPerPart)),
        recordsWithin_(partsOf(index.lvsource.size() - 1, recordsPerPart), 1) {
    if (index.bytes->size() >= kPartsFrom) {
      work_.emplace(books_.size() + recordsWithin_.size(),
                    [this](size_t item, bool) { make(item); });
    }
  }

  static size_t partsOf(size_t count, size_t perPart) {
    return count == 0 ? 0 : (count - 1) / perPart + 1;
  }
  size_t bookParts() const { return books_.size(); }
  size_t recordParts() const { return recordsWithin_.size(); }
  // Valid until the next call.
  BookPart& books(size_t part) {
    ready(part);
    return books_[part];
  }
  bool recordsReadWithin(size_t part) {
    ready(books_.size() + part);
    return recordsWithin_[part] != 0;
  }

 private:
  void ready(size_t item) {
    if (work_) {
      work_->await(item);
    } else {
      make(item);
    }
  }
  void make(size_t item) {
    if (item < books_.size()) {
      const size_t from = item * booksPerPart_;
      planBooks(index_, lvref_, dataFile_, from,
                std::min(from + booksPerPart_, index_.lvdata.size()), books_[item]);
      return;
    }
    const size_t part = item - books_.size();
    const size_t from = 1 + part * recordsPerPart_;
    const size_t to = std::min(from + recordsPerPart_, index_.lvsource.size());
    recordsWithin_[part] = recordsWithin(index_, from, to) ? 1 : 0;
  }

  const ModuleIndex& index_;
  const RefTable& lvref_;
  std::string_view dataFile_;
  size_t booksPerPart_;
  size_t recordsPerPart_;
  std::vector<BookPart> books_;
  std::vector<uint8_t> recordsWithin_;  // not vector<bool>: parts are set from several threads
  std::optional<InOrderWork> work_;     // last: gone before what it fills
};

}  // namespace

void writePieces(const std::vector<Piece>& pieces, PieceSink& sink) {
  for (const Piece& piece : pieces) {
    switch (piece.from) {
      case Piece::From::kModule:
        sink.module(piece.offset, piece.size);
        break;
      case Piece::From::kDataFile:
        sink.dataFile(piece.offset, piece.size);
        break;
      case Piece::From::kLength: {
        char field[4];
        for (int i = 0; i < 4; ++i) field[i] = static_cast<char>(piece.value >> (8 * i));
        sink.bytes(std::string_view(field, 4));
        break;
      }
    }
  }
}

std::string_view refusalReason(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone:
      return "";
    case Refusal::kIncomplete:
      return "it could not be read to its end.";
    case Refusal::kNoHeader:
      return "it has no header record.";
    case Refusal::kNothingToAdd:
      return "none of its books can be given a script.";
    case Refusal::kChanged:
      return "it changed while it was being patched.";
    case Refusal::kBusy:
      return "another program is patching it.";
  }
  return "";
}

const RefRow* chooseScript(const ModuleIndex& index, const BookRow& book, const RefTable& lvref) {
  const RefRow* idLess = nullptr;
  const std::string_view model = index.field(book, kMODL).data;
  const std::string_view id = index.field(book, kNAME).data;
  for (const RefRow& entry : lvref.rows) {
    if (!entry.scri.present() || !sameText(entry.modl.data, model)) continue;
    if (entry.appliesToEveryId()) {
      if (idLess == nullptr) idLess = &entry;
    } else if (sameText(entry.name.data, id)) {
      return &entry;
    }
  }
  return idLess;
}

PatchPlan planPatch(const ModuleIndex& index, const RefTable& lvref) {
  return planPatchInParts(index, lvref, kBooksPerPart, kRecordsPerPart);
}

PatchPlan planPatchInParts(const ModuleIndex& index, const RefTable& lvref, size_t booksPerPart,
                           size_t recordsPerPart) {
  PatchPlan plan;
  if (!coversFile(index)) {
    plan.refusal = Refusal::kIncomplete;
    return plan;
  }
  if (index.lvsource.empty() || index.lvsource.front().offset != 0) {
    plan.refusal = Refusal::kNoHeader;
    return plan;
  }
  const std::string_view bytes = *index.bytes;

  const std::string_view dataFile =
      lvref.bytes != nullptr ? std::string_view(*lvref.bytes) : std::string_view();
  // A record whose reads run past its end was read on into the next one; where it stands
  // now decides whether the patched module still reads through.
  bool recordsReadWithin = true;
  PieceList books;
  books.reserve(index.lvdata.size() * kPiecesPerBook);
  PlanParts parts(index, lvref, dataFile, booksPerPart, recordsPerPart);
  for (size_t p = 0; p < parts.bookParts(); ++p) {
    BookPart& part = parts.books(p);
    plan.booksGaining += part.gaining;
    plan.books.insert(plan.books.end(), part.books.begin(), part.books.end());
    recordsReadWithin = recordsReadWithin && part.readsWithin;
    books.append(part.pieces);
    part = BookPart{};
  }
  if (plan.booksGaining == 0) {
    plan.refusal = Refusal::kNothingToAdd;
    return plan;
  }
  for (size_t p = 0; p < parts.recordParts() && recordsReadWithin; ++p) {
    recordsReadWithin = parts.recordsReadWithin(p);
  }

  if (lvref.bytes == nullptr || static_cast<int64_t>(lvref.bytes->size()) < kLeadingBlockSize) {
    throw PatchError("the script reference file is shorter than its 40-byte leading block");
  }
  const auto leadingBlock =
      std::string_view(*lvref.bytes).substr(0, static_cast<size_t>(kLeadingBlockSize));
  // The block ends the header record's data: anything but whole subrecords there would give
  // every patched module a header that neither this program nor the game reads through.
  std::vector<Subrecord> blockSubrecords;
  if (!tile(leadingBlock, 0, kLeadingBlockSize, blockSubrecords)) {
    throw PatchError("the leading block of the script reference file is damaged");
  }
  const SourceRow& header = index.lvsource.front();
  const int64_t headerLength = header.size - kRecordHeaderSize;
  std::vector<Subrecord> headerSubrecords;
  const bool headerTiles = tile(bytes, kRecordHeaderSize, header.size, headerSubrecords);
  PieceList out;
  out.reserve(kHeaderPieces + books.pieces().size() + index.lvsource.size());
  // A module patched before carries the block already; a second one would stack.
  if (holdsBlock(bytes, header, headerTiles, headerSubrecords, leadingBlock, blockSubrecords)) {
    out.module(0, header.size);
  } else {
    if (headerLength + kLeadingBlockSize > kMaxRecordLength) {
      throw PatchError("the header record would grow past the largest length a record holds");
    }
    const int64_t at = headerTiles ? blockPlace(headerSubrecords, header.size) : header.size;
    out.module(0, 4);
    out.length(headerLength + kLeadingBlockSize);
    out.module(kTagAndLengthSize, at - kTagAndLengthSize);
    out.dataFile(0, kLeadingBlockSize);
    out.module(at, header.size - at);
  }
  // The grown bound reaches bytes at the header's end that the walk did not read before.
  if (recordsReadWithin && !headerTiles) {
    recordsReadWithin = indexesWhole(materialize(out.pieces(), bytes, dataFile));
  }
  out.append(books);
  for (size_t r = 1; r < index.lvsource.size(); ++r) {
    out.module(index.lvsource[r].offset, index.lvsource[r].size);
  }
  // Only a module with such a record is read whole once more, from memory.
  if (!recordsReadWithin && !indexesWhole(materialize(out.pieces(), bytes, dataFile))) {
    throw PatchError("the patched module could not be read to its end");
  }
  plan.outputSize = out.total();
  plan.pieces = std::move(out.pieces());
  return plan;
}

}  // namespace qs
