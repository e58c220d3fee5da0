#pragma once
// The hidden tables of the index (lvsource, lvdata) and of the reference file (lvref)
// as typed rows. Data cells are views into the bytes of the file they were read from;
// the table that holds the rows also holds that buffer. `filled` counts the cells
// that a walk filled, in column order: a failed walk leaves a row short, never guessed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module/record_layout.h"
#include "platform/large_blocks.h"
#include "platform/shared_bytes.h"

namespace qs {

// Data, offset and size (length + 8) of one subrecord; empty, 0, 0 when absent.
struct SubrecordCell {
  std::string_view data;
  int64_t offset = 0;
  int64_t size = 0;
  bool present() const { return size != 0; }
};

// lvsource: one non-book record. Columns ID, Name, Offset, Size, Type, Model.
struct SourceRow {
  std::string_view id;
  std::string_view name;
  int64_t offset = 0;
  int64_t size = 0;  // length + 16
  std::string_view type;
  int filled = 0;  // 0..5; "Model" stays empty
  static constexpr int kColumns = 6;
  static constexpr int kFilledWhenComplete = 5;
  bool complete() const { return filled == kFilledWhenComplete; }
};

// The eight subrecords of a book, in the order of lvdata's columns and of the rewrite.
enum BookField { kNAME, kMODL, kFNAM, kBKDT, kSCRI, kITEX, kTEXT, kENAM, kBookFieldCount };
inline constexpr std::array<std::string_view, kBookFieldCount> kBookTags = {
    "NAME", "MODL", "FNAM", "BKDT", "SCRI", "ITEX", "TEXT", "ENAM"};

// lvdata: one book record, 31 columns. Column 1 is always "BOOK", column 3 always "16".
struct BookRow {
  int64_t offset = 0;
  std::array<SubrecordCell, kBookFieldCount> fields;
  int64_t totalSizeOffset = 0;  // offset + 4
  int64_t totalSize = 0;        // the record's length as read
  int64_t matchSize = 0;        // sum of the eight sizes
  int32_t bkScroll = 0;         // ninth data byte of BKDT
  int filled = 0;               // 0..31
  static constexpr int kColumns = 31;
  bool complete() const { return filled == kColumns; }
  const SubrecordCell& field(BookField f) const { return fields[f]; }
  // A script subrecord with data: one without is no script.
  bool hasScript() const { return fields[kSCRI].size > kSubrecordHeaderSize; }
};

// What one walk of a module left: the two hidden tables, and the bytes they view.
struct ModuleIndex {
  SharedBytes bytes;
  std::vector<SourceRow, LargeBlockAllocator<SourceRow>> lvsource;
  std::vector<BookRow, LargeBlockAllocator<BookRow>> lvdata;
  int64_t fileSize = 0;
  int64_t walkEnd = 0;      // offset after the last whole record the walk passed
  bool walkFailed = false;  // a read ran past the end of the file
  // Every record read whole and the last one ends exactly at the end of the file.
  bool readToEnd() const { return !walkFailed && walkEnd == fileSize; }
  // Keeps the rows' storage: the next walk fills it again without asking the system for
  // fresh pages.
  void clear() {
    std::vector<SourceRow, LargeBlockAllocator<SourceRow>> sources = std::move(lvsource);
    std::vector<BookRow, LargeBlockAllocator<BookRow>> books = std::move(lvdata);
    *this = ModuleIndex();
    sources.clear();
    books.clear();
    lvsource = std::move(sources);
    lvdata = std::move(books);
  }
};

// lvref: one reference entry of the data file, 9 columns.
struct RefRow {
  SubrecordCell modl;  // the caption
  SubrecordCell scri;
  SubrecordCell name;  // empty and size 0: the entry applies to every ID
  bool appliesToEveryId() const { return name.size == 0; }
};

// lvref with the data file's bytes; sorted by MODL in lstrcmpA order, equal keys in file order.
struct RefTable {
  SharedBytes bytes;
  std::vector<RefRow> rows;
  void clear() { *this = RefTable(); }
};

}  // namespace qs
