#include "module/report_list.h"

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

size_t ReportList::cellEnd(size_t id) const {
  return id + 1 < rowStart_.size() ? rowStart_[id + 1] : cells_.size();
}

std::string_view ReportList::keyOf(uint32_t id) const {
  const size_t first = rowStart_[id];
  return first < cellEnd(id) ? cells_[first] : std::string_view();
}

size_t ReportList::arrival(size_t row) const {
  if (sorted_) return order_.arrival(row, FirstCells(*this));
  if (row >= rowStart_.size()) throw std::out_of_range("ReportList row");
  return row;
}

size_t ReportList::cellCount(size_t row) const {
  const size_t id = arrival(row);
  return cellEnd(id) - rowStart_[id];
}

std::string_view ReportList::cell(size_t row, size_t column) const {
  const size_t id = arrival(row);
  const size_t at = rowStart_[id] + column;
  return at < cellEnd(id) ? cells_[at] : std::string_view();
}

}  // namespace qs
