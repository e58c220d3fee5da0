#pragma once
// Where a module's records lie: the chain that a walk follows from offset 0, each record
// starting 16 + its length after the one before, found in pieces. For each piece of the
// file a start is guessed and the chain followed from there, several pieces side by side
// on one thread and groups of them on helper threads; the calling thread follows the true
// chain and takes a piece's places over once it lands on one of them, since from any place
// on the chain is the same. A wrong guess costs time, never a place: the result is the
// chain the walk in turn follows. A walk may read each record while its piece is followed
// (ChainVisitor), so that a record's bytes are fetched once for the chain and its rows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "module/record_layout.h"

namespace qs {

struct RecordPlace {
  static constexpr uint32_t kBookMark = 0x80000000u;
  uint32_t offset = 0;
  uint32_t lengthAndMark = 0;  // the record's 24-bit length; the top bit marks a book
  bool isBook() const { return (lengthAndMark & kBookMark) != 0; }
  int64_t length() const { return lengthAndMark & ~kBookMark; }
  int64_t next() const { return int64_t{offset} + length() + kRecordHeaderSize; }
  friend bool operator==(const RecordPlace&, const RecordPlace&) = default;
};

struct RecordChain {
  std::vector<RecordPlace> places;  // every record whose 8 header bytes lie in the file
  bool cut = false;  // after the last of them, fewer than 8 bytes are left (but some)
};

// What a walk does with the records as their chain is found.
class ChainVisitor {
 public:
  virtual ~ChainVisitor() = default;
  // On any thread, before the first visit of `piece`'s records; again should the piece be
  // followed again (its earlier visits then count for nothing).
  virtual void startPiece(size_t piece) = 0;
  // On the thread that follows `piece`, in its chain's order from its guess: the record at
  // `place`, which may not be on the true chain. False: the piece is not followed past it.
  virtual bool visit(size_t piece, const RecordPlace& place) = 0;
  // On the calling thread, in chain order: the chain goes on through `places[from]` to the
  // piece's last, each of them visited. False ends the chain at the record that says so.
  virtual bool take(size_t piece, std::span<const RecordPlace> places, size_t from) = 0;
  // On the calling thread: the chain's next record, which no piece's visit covers. False
  // ends the chain there.
  virtual bool takeAlone(const RecordPlace& place) = 0;
};

// How a chain ended: at a record the visitor ended it with, or with fewer than 8 bytes
// left after the last record (`cut`), or neither at the end of the file.
struct ChainEnd {
  bool cut = false;
  bool stopped = false;
};

// Follows the chain of `bytes`, a whole file of under 4 GiB, in pieces of `pieceBytes`,
// handing the records to `visitor`; `meanwhile` as below.
ChainEnd followChain(std::string_view bytes, size_t pieceBytes, ChainVisitor& visitor,
                     const std::function<void()>& meanwhile = {});

// The chain of `bytes`, a whole file of under 4 GiB, shared out in pieces of
// `pieceBytes` (tests make them small). `meanwhile`, where given, runs on the calling
// thread only: each time the chain enters a piece, and every so many records of the pieces
// that the calling thread follows itself.
RecordChain followRecordChain(std::string_view bytes, size_t pieceBytes = size_t{2} << 20,
                              const std::function<void()>& meanwhile = {});

}  // namespace qs
