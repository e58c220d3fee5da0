#pragma once
// The hidden tables of the index (lvsource, lvdata) and of the reference file (lvref),
// as rows of the columns in columns.h. Data cells are views into the bytes of the file they were
// read from; the table that holds the rows also holds that buffer. A row's `filled` counts the
// cells a walk filled, in column order: a failed walk leaves a row short, never guessed. How
// lvdata's rows are stored is book_rows.h's business.

#include <cstdint>
#include <string_view>
#include <vector>

#include "module/book_rows.h"
#include "module/columns.h"
#include "module/record_layout.h"
#include "platform/large_blocks.h"
#include "platform/shared_bytes.h"

namespace qs {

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

// lvdata: one book record, a BookRow, its columns in columns.h.

// What one walk of a module left: the two hidden tables, and the bytes they view.
struct ModuleIndex {
  SharedBytes bytes;
  std::vector<SourceRow, LargeBlockAllocator<SourceRow>> lvsource;
  BookTable lvdata;
  int64_t fileSize = 0;
  int64_t walkEnd = 0;      // offset after the last whole record the walk passed
  bool walkFailed = false;  // a read ran past the end of the file
  // Set by a caller that reads only lvdata and where the walk ended (qspatch scan): the
  // walk then leaves lvsource and the display list empty, and is otherwise the same.
  // clear() keeps it.
  bool booksOnly = false;
  // Every record read whole and the last one ends exactly at the end of the file.
  bool readToEnd() const { return !walkFailed && walkEnd == fileSize; }
  std::string_view view() const { return bytes ? std::string_view(*bytes) : std::string_view(); }
  SubrecordCell field(const BookRow& row, size_t f) const {
    return lvdata.store().field(view(), row, f);
  }
  int64_t totalSize(const BookRow& row) const { return lvdata.store().totalSize(row); }
  int64_t matchSize(const BookRow& row) const { return lvdata.store().matchSize(row); }
  // A script subrecord with data: one without is no script.
  bool hasScript(const BookRow& row) const { return field(row, kSCRI).size > kSubrecordHeaderSize; }
  // Keeps the rows' storage: the next walk fills it again without asking the system for
  // fresh pages.
  void clear() {
    std::vector<SourceRow, LargeBlockAllocator<SourceRow>> sources = std::move(lvsource);
    BookTable books = std::move(lvdata);
    const bool onlyBooks = booksOnly;
    *this = ModuleIndex();
    booksOnly = onlyBooks;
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
