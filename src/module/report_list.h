#pragma once
// ReportList: a visible list of the window (lvdisplay, lvpatch) as rows of text cells.
// A sorted list orders rows by their first cell in lstrcmpA order, equal keys in the
// order they came in. Rows come in at the end and are put in place when the list is
// next read: many at once are sorted and merged, a few are inserted one by one, so
// filling it costs n log n comparisons whether it is read once or after every row.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class ReportList {
 public:
  ReportList(std::vector<std::string> captions, bool sorted);

  const std::vector<std::string>& captions() const { return captions_; }
  bool sorted() const { return sorted_; }
  bool visible() const { return visible_; }
  void setVisible(bool visible);

  // The leading primary weights of a first cell (platform/ansi_order.h), by which a sorted
  // list orders most rows before it needs ansiCompare.
  struct SortLead {
    uint64_t high = 0;
    uint64_t low = 0;
    friend bool operator==(const SortLead&, const SortLead&) = default;
  };
  static SortLead sortLeadOf(std::string_view text);

  void clear();
  // Cells are views; the bytes behind them must outlive the rows (see keep/own).
  void addRow(std::span<const std::string_view> cells);
  // The same with the first cell's lead made by the caller, who has its text in the cache.
  void addRow(std::span<const std::string_view> cells, SortLead lead);
  void addRow(std::initializer_list<std::string_view> cells) {
    addRow(std::span<const std::string_view>(cells.begin(), cells.size()));
  }
  // Keeps a buffer alive until the list is cleared.
  void keep(std::shared_ptr<const void> owner);
  // Stores a text in the list and returns a view of it, valid until the list is cleared.
  std::string_view own(std::string text);

  size_t rowCount() const { return rowStart_.size(); }
  // Rows are positions in the current order.
  size_t cellCount(size_t row) const;
  std::string_view cell(size_t row, size_t column) const;  // empty past the row's cells
  std::string_view caption(size_t row) const { return cell(row, 0); }

  // Counts every change (rows or visibility), so a view can tell when to refresh.
  uint64_t revision() const { return revision_; }

 private:
  void settle() const;
  std::string_view keyOf(uint32_t id) const;
  bool comesBefore(uint32_t a, uint32_t b) const;
  size_t arrival(size_t row) const;

  std::vector<std::string> captions_;
  bool sorted_;
  bool visible_ = true;
  std::vector<std::string_view> cells_;
  std::vector<uint32_t> rowStart_;  // per arrival: first cell in cells_
  std::vector<SortLead> leads_;     // per arrival, in a sorted list
  mutable std::vector<uint32_t> order_;
  mutable size_t settled_ = 0;  // rows of order_ already in place
  std::vector<std::shared_ptr<const void>> owners_;
  std::deque<std::string> texts_;
  uint64_t revision_ = 0;
};

}  // namespace qs
