#pragma once
// How lvdata's rows are stored: compact rows of 16-bit places, the wide rows of books of
// 64 KiB or more, and the lock under which a walk's helpers add those; the table that
// shares its rows with the display list that names them.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "module/columns.h"
#include "module/record_layout.h"
#include "platform/large_blocks.h"

namespace qs {

// One row of lvdata (its columns in columns.h). A row holds where its subrecords lie and
// how long they are, in 16 bits from the record's start for a record under 64 KiB; a larger
// one keeps them in its table's wide rows. The data is read from the bytes the row was
// filled from when asked, which keeps a table of many books small; places and sizes stay
// as read should those bytes change.
struct BookRow {
  static constexpr uint16_t kWide = 0xFFFF;  // in `length`: the places are in a wide row
  uint32_t offset = 0;
  uint16_t length = 0;   // the record's length as read, or kWide
  uint8_t bkScroll = 0;  // ninth data byte of BKDT
  uint8_t filled = 0;    // 0..31
  // Per subrecord: its place from `offset` (0 when absent) and its data length; for a wide
  // row, the first two places hold its number among the wide rows.
  std::array<uint16_t, kBookFieldCount> at{};
  std::array<uint16_t, kBookFieldCount> dataLength{};
  static constexpr int kColumns = kBookColumns;
  bool complete() const { return filled == kColumns; }
  bool has(int column) const { return filled > column; }
  // Columns 27 to 29, set together once the eight fields' are.
  bool hasLengths() const { return has(kBookMatchSizeColumn); }
  int64_t totalSizeOffset() const { return hasLengths() ? int64_t{offset} + 4 : 0; }
};

// The places of a book of 64 KiB or more, in full.
struct WideBookRow {
  int64_t length = 0;
  std::array<uint32_t, kBookFieldCount> at{};
  std::array<uint32_t, kBookFieldCount> dataLength{};
};

// lvdata's rows and the wide rows they name.
struct BookRows {
  std::vector<BookRow, LargeBlockAllocator<BookRow>> rows;
  std::vector<WideBookRow> wide;
  mutable std::mutex wideLock;  // walks that share out records add wide rows from many threads
  BookRows() = default;
  BookRows(const BookRows& other) : rows(other.rows), wide(other.wide) {}
  BookRows& operator=(const BookRows&) = delete;

  // Stores `row`'s places, returning whether they fit the row itself.
  bool place(BookRow& row, int64_t length, const std::array<int64_t, kBookFieldCount>& at,
             const std::array<int64_t, kBookFieldCount>& dataLength) {
    bool fits = length < BookRow::kWide;
    for (size_t f = 0; f < kBookFieldCount; ++f) {
      fits = fits && at[f] - row.offset < 0x10000 && dataLength[f] < 0x10000;
    }
    if (fits) {
      row.length = static_cast<uint16_t>(length);
      for (size_t f = 0; f < kBookFieldCount; ++f) {
        row.at[f] = static_cast<uint16_t>(at[f] == 0 ? 0 : at[f] - row.offset);
        row.dataLength[f] = static_cast<uint16_t>(dataLength[f]);
      }
      return true;
    }
    WideBookRow whole;
    whole.length = length;
    for (size_t f = 0; f < kBookFieldCount; ++f) {
      whole.at[f] = static_cast<uint32_t>(at[f]);
      whole.dataLength[f] = static_cast<uint32_t>(dataLength[f]);
    }
    size_t number = 0;
    {
      const std::lock_guard<std::mutex> hold(wideLock);
      number = wide.size();
      wide.push_back(whole);
    }
    row.length = BookRow::kWide;
    row.at[0] = static_cast<uint16_t>(number & 0xFFFF);
    row.at[1] = static_cast<uint16_t>(number >> 16);
    return false;
  }

  // A copy: a window may repaint its list while the helpers of a walk add wide rows.
  WideBookRow wideOf(const BookRow& row) const {
    const std::lock_guard<std::mutex> hold(wideLock);
    return wide[size_t{row.at[0]} | size_t{row.at[1]} << 16];
  }

  // Data, offset and size of a subrecord of `row`, its data in `bytes`.
  SubrecordCell field(std::string_view bytes, const BookRow& row, size_t f) const {
    int64_t where = 0;
    int64_t length = 0;
    if (row.length == BookRow::kWide) {
      const WideBookRow whole = wideOf(row);
      where = whole.at[f];
      length = whole.dataLength[f];
    } else if (row.at[f] != 0) {
      where = int64_t{row.offset} + row.at[f];
      length = row.dataLength[f];
    }
    if (where == 0) return {};
    const auto start = static_cast<size_t>(where + kSubrecordHeaderSize);
    const std::string_view data = start <= bytes.size()
                                      ? bytes.substr(start, static_cast<size_t>(length))
                                      : bytes.substr(0, 0);
    return {data, where, length + kSubrecordHeaderSize};
  }
  // The record's length as read, once the eight cells are set.
  int64_t totalSize(const BookRow& row) const {
    if (!row.hasLengths()) return 0;
    if (row.length == BookRow::kWide) return wideOf(row).length;
    return row.length;
  }
  // The sum of the eight sizes.
  int64_t matchSize(const BookRow& row) const {
    int64_t sum = 0;
    for (size_t f = 0; f < kBookFieldCount; ++f) sum += field({}, row, f).size;
    return sum;
  }
};

// lvdata's rows, held where a display list that names books by their place in the table
// can hold them too. A copy is a table of its own.
class BookTable {
 public:
  BookTable() : rows_(std::make_shared<BookRows>()) {}
  BookTable(const BookTable& other) : rows_(std::make_shared<BookRows>(*other.rows_)) {}
  BookTable(BookTable&& other) noexcept : rows_(std::move(other.rows_)) {
    other.rows_ = std::make_shared<BookRows>();
  }
  BookTable& operator=(const BookTable& other) {
    if (this != &other) rows_ = std::make_shared<BookRows>(*other.rows_);
    return *this;
  }
  BookTable& operator=(BookTable&& other) noexcept {
    std::swap(rows_, other.rows_);
    return *this;
  }
  ~BookTable() = default;

  std::shared_ptr<const BookRows> shared() const { return rows_; }
  BookRows& store() { return *rows_; }
  const BookRows& store() const { return *rows_; }
  size_t size() const { return rows_->rows.size(); }
  bool empty() const { return rows_->rows.empty(); }
  size_t capacity() const { return rows_->rows.capacity(); }
  BookRow& operator[](size_t i) { return rows_->rows[i]; }
  const BookRow& operator[](size_t i) const { return rows_->rows[i]; }
  const BookRow& at(size_t i) const { return rows_->rows.at(i); }
  BookRow& back() { return rows_->rows.back(); }
  const BookRow& back() const { return rows_->rows.back(); }
  BookRow* data() { return rows_->rows.data(); }
  auto begin() const { return rows_->rows.cbegin(); }
  auto end() const { return rows_->rows.cend(); }
  BookRow& emplace_back() { return rows_->rows.emplace_back(); }
  void push_back(const BookRow& row) { rows_->rows.push_back(row); }
  void pop_back() { rows_->rows.pop_back(); }
  void resize(size_t n) { rows_->rows.resize(n); }
  void reserve(size_t n) { rows_->rows.reserve(n); }
  void clear() {
    rows_->rows.clear();
    rows_->wide.clear();
  }

 private:
  std::shared_ptr<BookRows> rows_;
};

}  // namespace qs
