#include "module/report_list.h"

#include <algorithm>

#include "platform/ansi_order.h"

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
  settled_ = 0;
  owners_.clear();
  texts_.clear();
  ++revision_;
}

void ReportList::addRow(std::span<const std::string_view> cells) {
  rowStart_.push_back(static_cast<uint32_t>(cells_.size()));
  cells_.insert(cells_.end(), cells.begin(), cells.end());
  order_.push_back(static_cast<uint32_t>(rowStart_.size() - 1));
  ++revision_;
}

void ReportList::keep(std::shared_ptr<const void> owner) {
  if (owner && (owners_.empty() || owners_.back() != owner)) owners_.push_back(std::move(owner));
}

std::string_view ReportList::own(std::string text) {
  texts_.push_back(std::move(text));
  return texts_.back();
}

std::string_view ReportList::keyOf(uint32_t id) const {
  const size_t first = rowStart_[id];
  const size_t end = id + 1 < rowStart_.size() ? rowStart_[id + 1] : cells_.size();
  return first < end ? cells_[first] : std::string_view();
}

void ReportList::settle() const {
  if (settled_ == order_.size()) return;
  if (sorted_) {
    const auto less = [this](uint32_t a, uint32_t b) {
      return ansiCompare(keyOf(a), keyOf(b)) < 0;
    };
    const auto middle = order_.begin() + static_cast<std::ptrdiff_t>(settled_);
    const size_t added = order_.size() - settled_;
    if (added <= settled_ / 16) {
      // A few rows into many: each goes after its equal keys, found by halving.
      for (auto row = middle; row != order_.end(); ++row) {
        const uint32_t id = *row;
        const auto place = std::upper_bound(order_.begin(), row, id, less);
        std::move_backward(place, row, row + 1);
        *place = id;
      }
    } else {
      // Sorted from a compact copy of their keys: compared where they lie, the keys of a
      // large module would be fetched from all over its bytes at every comparison. The
      // text after a zero byte never counts in the order, so it is not copied.
      const uint32_t firstNew = *middle;
      std::string copies;
      std::vector<std::pair<uint32_t, uint32_t>> spans(added);
      for (size_t i = 0; i < added; ++i) {
        std::string_view key = keyOf(firstNew + static_cast<uint32_t>(i));
        key = key.substr(0, key.find('\0'));
        spans[i] = {static_cast<uint32_t>(copies.size()), static_cast<uint32_t>(key.size())};
        copies.append(key);
      }
      const auto copied = [&](uint32_t id) {
        const auto [at, length] = spans[id - firstNew];
        return std::string_view(copies).substr(at, length);
      };
      std::stable_sort(middle, order_.end(), [&](uint32_t a, uint32_t b) {
        return ansiCompare(copied(a), copied(b)) < 0;
      });
      // Both steps are stable: equal keys keep the order in which they came.
      std::inplace_merge(order_.begin(), middle, order_.end(), less);
    }
  }
  settled_ = order_.size();
}

size_t ReportList::arrival(size_t row) const {
  settle();
  return order_.at(row);
}

size_t ReportList::cellCount(size_t row) const {
  const size_t id = arrival(row);
  const size_t end = id + 1 < rowStart_.size() ? rowStart_[id + 1] : cells_.size();
  return end - rowStart_[id];
}

std::string_view ReportList::cell(size_t row, size_t column) const {
  const size_t id = arrival(row);
  const size_t end = id + 1 < rowStart_.size() ? rowStart_[id + 1] : cells_.size();
  const size_t at = rowStart_[id] + column;
  return at < end ? cells_[at] : std::string_view();
}

}  // namespace qs
