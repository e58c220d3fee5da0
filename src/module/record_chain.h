#pragma once
// Where a module's records lie: the chain that a walk follows from offset 0, each record
// starting 16 + its length after the one before, found in pieces. For each piece of the
// file a start is guessed and the chain followed from there, several pieces side by side
// on one thread and groups of them on helper threads; the calling thread follows the true
// chain and takes a piece's places over once it lands on one of them, since from any place
// on the chain is the same. A wrong guess costs time, never a place: the result is the
// chain the walk in turn follows.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The chain of `bytes`, a whole file of under 4 GiB, shared out in pieces of
// `pieceBytes` (tests make them small). `meanwhile`, where given, runs on the calling
// thread only: each time the chain enters a piece, and every so many records of the pieces
// that the calling thread follows itself.
RecordChain followRecordChain(std::string_view bytes, size_t pieceBytes = size_t{2} << 20,
                              const std::function<void()>& meanwhile = {});

}  // namespace qs
