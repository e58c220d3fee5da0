#pragma once
// ReportList: a visible list of the window (lvdisplay, lvpatch) as rows of text cells.
// A sorted list orders rows by their first cell (sorted_order.h); the texts behind the
// cells are held by the list's arena (text_arena.h).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "module/sorted_order.h"
#include "module/tables.h"
#include "module/text_arena.h"
#include "platform/large_blocks.h"

namespace qs {

class ReportList {
 public:
  ReportList(std::vector<std::string> captions, bool sorted);

  const std::vector<std::string>& captions() const { return captions_; }
  bool sorted() const { return sorted_; }
  bool visible() const { return visible_; }
  void setVisible(bool visible);

  // The leading primary weights of a first cell, by which a sorted list orders most rows.
  using SortLead = qs::SortLead;
  static SortLead sortLeadOf(std::string_view text) { return qs::sortLeadOf(text); }

  void clear();
  // Cells are views; the bytes behind them must outlive the rows (see keep/own).
  void addRow(std::span<const std::string_view> cells);
  // The same with the first cell's lead made by the caller, who has its text in the cache.
  void addRow(std::span<const std::string_view> cells, SortLead lead);
  void addRow(std::initializer_list<std::string_view> cells) {
    addRow(std::span<const std::string_view>(cells.begin(), cells.size()));
  }
  // Rows that name books of `books` by their place; such a row's cells are the book's
  // FNAM, MODL and SCRI data in `bytes`, read when asked. Held until the list is cleared.
  void showBooks(std::shared_ptr<const BookRows> books, SharedBytes bytes);
  // A row for the book at `book`, whose FNAM data has the lead `lead`.
  void addBookRow(uint32_t book, SortLead lead);
  // Room for `rows` book rows to come, made at once rather than by doubling. Returns where
  // the k-th of them has its lead, written ahead of addBookRowAhead (none in an unsorted list).
  SortLead* reserveBookRows(size_t rows);
  // A row for the book at `book`, its lead written ahead.
  void addBookRowAhead(uint32_t book);
  // Keeps a buffer alive until the list is cleared.
  void keep(std::shared_ptr<const void> owner) { texts_.keep(std::move(owner)); }
  // Stores a text in the list and returns a view of it, valid until the list is cleared.
  std::string_view own(std::string text) { return texts_.own(std::move(text)); }

  size_t rowCount() const { return rowStart_.size(); }
  // Rows that a sorted list puts in order when a row is next read (none in an unsorted one).
  size_t rowsOutOfOrder() const { return sorted_ ? order_.unsettled() : 0; }
  // Rows are positions in the current order.
  size_t cellCount(size_t row) const;
  std::string_view cell(size_t row, size_t column) const;  // empty past the row's cells
  std::string_view caption(size_t row) const { return cell(row, 0); }

  // Counts every change (rows or visibility), so a view can tell when to refresh.
  uint64_t revision() const { return revision_; }

 private:
  // The first cells, as the order reads them.
  class FirstCells final : public RowKeys {
   public:
    explicit FirstCells(const ReportList& list) : list_(list) {}
    std::string_view key(uint32_t arrival) const override { return list_.keyOf(arrival); }

   private:
    const ReportList& list_;
  };

  std::string_view keyOf(uint32_t id) const;
  size_t arrival(size_t row) const;
  size_t cellEnd(size_t id) const;
  bool isBookRow(size_t id) const { return (rowStart_[id] & kBookRow) != 0; }
  std::string_view bookCell(size_t id, size_t column) const;

  // Marks a row of rowStart_ that holds a book's place instead of its first cell's.
  static constexpr uint32_t kBookRow = 0x80000000u;

  std::vector<std::string> captions_;
  bool sorted_;
  bool visible_ = true;
  std::vector<std::string_view, LargeBlockAllocator<std::string_view>> cells_;
  std::vector<uint32_t, LargeBlockAllocator<uint32_t>>
      rowStart_;  // per arrival: first cell in cells_, or kBookRow | the book's place
  std::shared_ptr<const BookRows> books_;
  SharedBytes bookBytes_;
  SortedOrder order_;  // in a sorted list
  TextArena texts_;
  uint64_t revision_ = 0;
};

}  // namespace qs
