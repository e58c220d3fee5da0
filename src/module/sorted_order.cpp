#include "module/sorted_order.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "platform/ansi_order.h"
#include "platform/prefetch.h"

namespace qs {

namespace {
// Up to so many new rows are sorted by whole comparisons; more by their leads first.
constexpr size_t kSortedByKeys = 64;
}  // namespace

SortLead sortLeadOf(std::string_view text) {
  std::array<char, 16> weights{};
  primaryWeights(text, weights);
  SortLead lead;
  for (size_t k = 0; k < 8; ++k) {
    lead.high = lead.high << 8 | static_cast<uint8_t>(weights[k]);
    lead.low = lead.low << 8 | static_cast<uint8_t>(weights[k + 8]);
  }
  return lead;
}

void SortedOrder::clear() {
  leads_.clear();
  order_.clear();
  settled_ = 0;
}

void SortedOrder::add(SortLead lead) {
  const size_t id = order_.size();
  if (id < leads_.size()) {
    leads_[id] = lead;
  } else {
    leads_.push_back(lead);
  }
  order_.push_back(static_cast<uint32_t>(id));
}

SortLead* SortedOrder::leadsAhead(size_t rows) {
  leads_.resize(order_.size() + rows);
  order_.reserve(order_.size() + rows);
  return leads_.data() + order_.size();
}

void SortedOrder::addAhead() {
  order_.push_back(static_cast<uint32_t>(order_.size()));
}

size_t SortedOrder::arrival(size_t row, const RowKeys& keys) const {
  settle(keys);
  return order_.at(row);
}

bool SortedOrder::comesBefore(uint32_t a, uint32_t b, const RowKeys& keys) const {
  const SortLead& x = leads_[a];
  const SortLead& y = leads_[b];
  if (x.high != y.high) return x.high < y.high;
  if (x.low != y.low) return x.low < y.low;
  return ansiCompare(keys.key(a), keys.key(b)) < 0;
}

void SortedOrder::settle(const RowKeys& keys) const {
  if (settled_ == order_.size()) return;
  const auto less = [this, &keys](uint32_t a, uint32_t b) { return comesBefore(a, b, keys); };
  const auto middle = order_.begin() + static_cast<std::ptrdiff_t>(settled_);
  const size_t added = order_.size() - settled_;
  if (added <= kSortedByKeys) {
    std::stable_sort(middle, order_.end(), less);
  } else {
    sortByLeads(keys);
  }
  // Both steps are stable: equal keys keep the order in which they came.
  if (added <= settled_ / 16) {
    spliceIn(keys);
  } else {
    std::inplace_merge(order_.begin(), middle, order_.end(), less);
  }
  settled_ = order_.size();
}

void SortedOrder::spliceIn(const RowKeys& keys) const {
  // A merge would compare every settled row, each a lead fetched from anywhere in memory;
  // few rows find their places by galloping and halving, and the rows between them move
  // as whole blocks.
  const auto less = [this, &keys](uint32_t a, uint32_t b) { return comesBefore(a, b, keys); };
  const auto begin = order_.begin();
  const auto settledEnd = begin + static_cast<std::ptrdiff_t>(settled_);
  const std::vector<uint32_t> fresh(settledEnd, order_.end());
  std::vector<std::ptrdiff_t> places(fresh.size());
  auto from = begin;
  for (size_t j = 0; j < fresh.size(); ++j) {
    // After every settled row of an equal key: those came first.
    std::ptrdiff_t step = 1;
    auto to = from;
    while (to != settledEnd && !less(fresh[j], *to)) {
      from = to + 1;
      to = settledEnd - to > step ? to + step : settledEnd;
      step *= 2;
    }
    from = std::upper_bound(from, to, fresh[j], less);
    places[j] = from - begin;
  }
  auto blockEnd = settledEnd;
  for (size_t j = fresh.size(); j-- > 0;) {
    const auto place = begin + places[j];
    std::move_backward(place, blockEnd, blockEnd + static_cast<std::ptrdiff_t>(j + 1));
    place[static_cast<std::ptrdiff_t>(j)] = fresh[j];
    blockEnd = place;
  }
}

void SortedOrder::sortByLeads(const RowKeys& keys) const {
  const auto middle = order_.begin() + static_cast<std::ptrdiff_t>(settled_);
  const size_t added = order_.size() - settled_;
  // By their leads first, from one compact array: the keys of a large module lie all
  // over its bytes, and most pairs differ within their leads. Only the runs of equal
  // leads, mostly of equal texts, go further; arrival order breaks every tie.
  const uint32_t firstNew = *middle;
  std::vector<Sortable> rows;
  rows.reserve(added);
  for (auto row = middle; row != order_.end(); ++row) rows.push_back({leads_[*row], *row});
  sortStablyByLeads(rows);

  std::vector<std::pair<std::vector<Sortable>::iterator, std::vector<Sortable>::iterator>> runs;
  for (auto run = rows.begin(); run != rows.end();) {
    const auto end =
        std::find_if(run, rows.end(), [&](const Sortable& r) { return !(r.lead == run->lead); });
    if (end - run > 1) runs.emplace_back(run, end);
    run = end;
  }
  // The texts of tied rows are copied together first, so that their comparisons do not
  // fetch them from all over the module again and again. They are fetched in arrival
  // order, the order they lie in the module, a few texts ahead of the one copied.
  std::vector<uint32_t> slotOf;  // per row by arrival from firstNew: 1 + its copy's number
  if (!runs.empty()) slotOf.resize(added);
  for (const auto& [run, end] : runs) {
    for (auto row = run; row != end; ++row) slotOf[row->id - firstNew] = 1;
  }
  std::vector<std::string_view> texts;
  size_t textBytes = 0;
  for (size_t i = 0; i < slotOf.size(); ++i) {
    if (slotOf[i] == 0) continue;
    texts.push_back(keys.key(static_cast<uint32_t>(firstNew + i)));
    slotOf[i] = static_cast<uint32_t>(texts.size());
    textBytes += texts.back().size();
  }
  std::string copies;
  copies.reserve(textBytes);
  struct Copied {
    size_t text = 0;
    size_t textLength = 0;
    size_t weights = 0;
    size_t weightCount = 0;
  };
  std::vector<Copied> spans(texts.size());
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k + kAhead < texts.size()) {
      const std::string_view ahead = texts[k + kAhead];
      prefetchBytes(ahead.data(), std::min<int64_t>(static_cast<int64_t>(ahead.size()), 128));
    }
    const std::string_view key = texts[k].substr(0, texts[k].find('\0'));
    spans[k] = {copies.size(), key.size(), 0, 0};
    copies.append(key);
  }
  const auto spanOf = [&](uint32_t id) -> Copied& { return spans[slotOf[id - firstNew] - 1]; };
  const auto copied = [&](uint32_t id) {
    const Copied& span = spanOf(id);
    return std::string_view(copies).substr(span.text, span.textLength);
  };
  // A run of one text is in arrival order already. In the others every text gets all its
  // primary weights: these order most ties that the leads left (long texts of a common
  // start), so that ansiCompare sees mostly equal texts.
  std::string weights;
  const auto weightsOf = [&](uint32_t id) {
    const Copied& span = spanOf(id);
    return std::string_view(weights).substr(span.weights, span.weightCount);
  };
  for (const auto& [run, end] : runs) {
    const std::string_view first = copied(run->id);
    if (std::all_of(run + 1, end, [&](const Sortable& r) { return copied(r.id) == first; })) {
      continue;
    }
    for (auto row = run; row != end; ++row) {
      Copied& span = spanOf(row->id);
      const std::string_view text = copied(row->id);
      span.weights = weights.size();
      weights.resize(weights.size() + 3 * text.size());  // at most three a byte
      span.weightCount =
          primaryWeights(text, std::span<char>(weights).subspan(span.weights, 3 * text.size()));
      weights.resize(span.weights + span.weightCount);
    }
    std::stable_sort(run, end, [&](const Sortable& a, const Sortable& b) {
      if (const int order = weightsOf(a.id).compare(weightsOf(b.id)); order != 0) {
        return order < 0;
      }
      return ansiCompare(copied(a.id), copied(b.id)) < 0;
    });
  }
  for (size_t i = 0; i < added; ++i) middle[static_cast<std::ptrdiff_t>(i)] = rows[i].id;
}

void SortedOrder::sortStablyByLeads(std::vector<Sortable>& rows) {
  // A byte of the leads at a time, from the last: each pass keeps the order of the rows
  // whose byte is equal, so equal leads stay in the order they came. A pass where every
  // row has the same byte is left out. Fewer than a few hundred rows sort faster by
  // comparisons.
  constexpr size_t kBytes = 16;
  if (rows.size() < 256) {
    std::stable_sort(rows.begin(), rows.end(), [](const Sortable& a, const Sortable& b) {
      return a.lead.high != b.lead.high ? a.lead.high < b.lead.high : a.lead.low < b.lead.low;
    });
    return;
  }
  const auto byteOf = [](const SortLead& lead, size_t b) {
    return static_cast<uint8_t>(b < 8 ? lead.low >> (8 * b) : lead.high >> (8 * (b - 8)));
  };
  std::vector<std::array<uint32_t, 256>> counts(kBytes);
  for (const Sortable& row : rows) {
    for (size_t b = 0; b < kBytes; ++b) ++counts[b][byteOf(row.lead, b)];
  }
  std::vector<Sortable> spare(rows.size());
  for (size_t b = 0; b < kBytes; ++b) {
    std::array<uint32_t, 256>& count = counts[b];
    if (count[byteOf(rows.front().lead, b)] == rows.size()) continue;
    uint32_t place = 0;
    for (uint32_t& c : count) place += std::exchange(c, place);
    for (const Sortable& row : rows) spare[count[byteOf(row.lead, b)]++] = row;
    rows.swap(spare);
  }
}

}  // namespace qs
