#pragma once
// The patched module as a list of pieces, planned from the fresh index before anything
// is written: each piece is a byte range of the module or of the data file, or a length
// field written anew. Concatenated in order they are the patched module.

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "module/tables.h"

namespace qs {

// A module that the rewrite cannot carry out (a record would outgrow its length field).
class PatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a module is left as it is, decided before anything is asked or written (the first
// three), or by the rewrite: another run holds it, or it changed before the replace.
enum class Refusal { kNone, kIncomplete, kNoHeader, kNothingToAdd, kChanged, kBusy };

// "it could not be read to its end." and the others; empty for kNone.
std::string_view refusalReason(Refusal refusal);

struct Piece {
  enum class From : uint8_t { kModule, kDataFile, kLength };
  From from = From::kModule;
  int64_t offset = 0;  // kModule, kDataFile
  int64_t size = 0;    // 4 for kLength
  uint32_t value = 0;  // kLength: written as 4 bytes little-endian
};

// What the plan does with a book that has no script but an entry with one for it.
enum class BookOutcome : uint8_t {
  kGains,
  kTooLong,        // its record would outgrow its length field
  kUnknownLayout,  // its subrecords do not fill its record as the book table has them
};

struct BookPlan {
  size_t row = 0;  // in lvdata
  BookOutcome outcome = BookOutcome::kGains;
  const RefRow* script = nullptr;  // the entry whose script it gains or would gain
};

struct PatchPlan {
  Refusal refusal = Refusal::kNone;
  std::vector<Piece> pieces;  // empty when refused
  int64_t outputSize = 0;
  int booksGaining = 0;  // books that gain a script
  // Every such book, in lvdata order; empty when the module was refused before its books
  // were planned (kIncomplete, kNoHeader).
  std::vector<BookPlan> books;
};

// Takes a plan's pieces in order: each range of the module or of the data file, and each
// length field as the 4 bytes written.
class PieceSink {
 public:
  virtual ~PieceSink() = default;
  virtual void module(int64_t offset, int64_t size) = 0;
  virtual void dataFile(int64_t offset, int64_t size) = 0;
  virtual void bytes(std::string_view bytes) = 0;
};
// The one reading of a plan, for the rewrite and for the walks over a patched module that
// the planner makes in memory.
void writePieces(const std::vector<Piece>& pieces, PieceSink& sink);

// A length field holds 24 bits as the format reads it; no record may grow past this.
inline constexpr int64_t kMaxRecordLength = 0xFFFFFF;

// The reference entry whose script a book without one gains, or null. An entry naming the
// book's ID wins over ID-less ones; among one kind the first in lvref order; an entry
// without a script is passed over.
const RefRow* chooseScript(const ModuleIndex& index, const BookRow& book, const RefTable& lvref);

// Plans from the bytes the index was read from (`index.bytes`). Throws PatchError when
// the header record would outgrow its length field, the data file lacks a leading block of
// whole subrecords, or the patched module would not read through to its end (a record
// whose subrecords run past its end, moved to where nothing follows it).
PatchPlan planPatch(const ModuleIndex& index, const RefTable& lvref);
// The same plan, its books and records taken in parts of these many (at least 1): from
// 4 MiB on, the parts are shared out to the helper threads.
PatchPlan planPatchInParts(const ModuleIndex& index, const RefTable& lvref, size_t booksPerPart,
                           size_t recordsPerPart);

}  // namespace qs
