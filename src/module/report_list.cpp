/*
 * Keeps rows in arrival order, their cells end to end in one array with each row's start beside
 * it; a sorted list has a separate order that turns a displayed row into its arrival number. Rows
 * enter that order and `rowStart_` together, so both share the numbering. Book rows hold a marked
 * place instead of a start, and their cells are looked up in the shared books on reading.
 */
#include "module/report_list.h"

#include <array>
#include <stdexcept>

namespace qs {

ReportList::ReportList(std::vector<std::string> captions, bool sorted)
    : captions_(std::move(captions)), sorted_(sorted) {}

void ReportList::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  ++revision_;
}

void ReportList::clear() {
  cells_.clear();
  rowStart_.clear();
  order_.clear();
  texts_.clear();
  books_.reset();
  bookBytes_.reset();
  ++revision_;
}

void ReportList::addRow(std::span<const std::string_view> cells) {
  addRow(cells, sorted_ && !cells.empty() ? sortLeadOf(cells[0]) : SortLead{});
}

void ReportList::addRow(std::span<const std::string_view> cells, SortLead lead) {
  if (sorted_) order_.add(lead);
  rowStart_.push_back(static_cast<uint32_t>(cells_.size()));
  cells_.insert(cells_.end(), cells.begin(), cells.end());
  ++revision_;
}

void ReportList::showBooks(std::shared_ptr<const BookRows> books, SharedBytes bytes) {
  books_ = std::move(books);
  bookBytes_ = std::move(bytes);
}

// Only the leads get their size here; a row exists once addBookRowAhead is called, and its lead
// must be written before a read sorts the list.
ReportList::SortLead* ReportList::reserveBookRows(size_t rows) {
  rowStart_.reserve(rowStart_.size() + rows);
  return sorted_ ? order_.leadsAhead(rows) : nullptr;
}

void ReportList::addBookRowAhead(uint32_t book) {
  if (sorted_) order_.addAhead();
  rowStart_.push_back(kBookRow | book);
  ++revision_;
}

void ReportList::addBookRow(uint32_t book, SortLead lead) {
  if (sorted_) order_.add(lead);
  rowStart_.push_back(kBookRow | book);
  ++revision_;
}

size_t ReportList::cellEnd(size_t id) const {
  // Book rows add no cells: the next row that does starts where this one ends.
  for (size_t next = id + 1; next < rowStart_.size(); ++next) {
    // With starts 0, book, 3, row 0 ends at 3.
    if (!isBookRow(next)) return rowStart_[next];
  }
  return cells_.size();
}

std::string_view ReportList::bookCell(size_t id, size_t column) const {
  static constexpr std::array<BookField, 3> kShown = {kFNAM, kMODL, kSCRI};
  const size_t book = rowStart_[id] & ~kBookRow;
  if (column >= kShown.size() || !books_ || !bookBytes_ || book >= books_->rows.size()) return {};
  return books_->field(*bookBytes_, books_->rows[book], kShown[column]).data;
}

// Takes an arrival number and must not go through cell(), which would sort the list while the sort
// is asking for this key.
std::string_view ReportList::keyOf(uint32_t id) const {
  if (isBookRow(id)) return bookCell(id, 0);
  const size_t first = rowStart_[id];
  return first < cellEnd(id) ? cells_[first] : std::string_view();
}

// A sorted list puts its new rows in order here, on the first read after they came; a row out of
// range throws in both kinds of list.
size_t ReportList::arrival(size_t row) const {
  if (sorted_) return order_.arrival(row, FirstCells(*this));
  if (row >= rowStart_.size()) throw std::out_of_range("ReportList row");
  return row;
}

size_t ReportList::cellCount(size_t row) const {
  const size_t id = arrival(row);
  if (isBookRow(id)) return 3;
  return cellEnd(id) - rowStart_[id];
}

std::string_view ReportList::cell(size_t row, size_t column) const {
  const size_t id = arrival(row);
  if (isBookRow(id)) return bookCell(id, column);
  const size_t at = rowStart_[id] + column;
  return at < cellEnd(id) ? cells_[at] : std::string_view();
}

}  // namespace qs
