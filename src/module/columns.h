#pragma once
// The columns of the hidden tables (tables.h): what a data cell is, the eight subrecords of
// a book, and where each of lvdata's columns stands.

#include <array>
#include <cstdint>
#include <string_view>

namespace qs {

// Data, offset and size (length + 8) of one subrecord; empty, 0, 0 when absent.
struct SubrecordCell {
  std::string_view data;
  int64_t offset = 0;
  int64_t size = 0;
  bool present() const { return size != 0; }
};

// The eight subrecords of a book, in the order of lvdata's columns and of the rewrite.
enum BookField { kNAME, kMODL, kFNAM, kBKDT, kSCRI, kITEX, kTEXT, kENAM, kBookFieldCount };
inline constexpr std::array<std::string_view, kBookFieldCount> kBookTags = {
    "NAME", "MODL", "FNAM", "BKDT", "SCRI", "ITEX", "TEXT", "ENAM"};

// lvdata: one book record, 31 columns:
//   0 "BOOK", 1 offset, 2 "16";
//   3 + 3f, 4 + 3f, 5 + 3f: data, offset and size of field f, in kBookTags' order;
//   27 the length field's offset (offset + 4), 28 the length, 29 the sum of the eight
//   sizes, 30 the ninth data byte of BKDT.
inline constexpr int kBookColumns = 31;
inline constexpr int kBookFirstFieldColumn = 3;
inline constexpr int kBookColumnsPerField = 3;
inline constexpr int kBookLengthOffsetColumn = 27;
inline constexpr int kBookLengthColumn = 28;
inline constexpr int kBookMatchSizeColumn = 29;
inline constexpr int kBookScrollColumn = 30;
static_assert(kBookFirstFieldColumn + kBookColumnsPerField * kBookFieldCount ==
              kBookLengthOffsetColumn);
static_assert(kBookScrollColumn + 1 == kBookColumns);

}  // namespace qs
