#pragma once
// The order of a sorted list's rows by their keys in lstrcmpA order, equal keys in the
// order they came in. Rows come in at the end and are put in place when the order is next
// read: they are sorted, then merged with the rows in place, or, when they are few beside
// them, spliced in at places found by halving, so reading the order now and then while rows
// come costs about as much as reading it once at the end.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/large_blocks.h"

namespace qs {

// The leading primary weights of a key (platform/ansi_order.h), by which most rows are
// ordered before ansiCompare is needed.
struct SortLead {
  uint64_t high = 0;
  uint64_t low = 0;
  friend bool operator==(const SortLead&, const SortLead&) = default;
};
SortLead sortLeadOf(std::string_view text);

// Where the order reads the key of a row, by its number in arrival order.
class RowKeys {
 public:
  virtual std::string_view key(uint32_t arrival) const = 0;

 protected:
  ~RowKeys() = default;
};

class SortedOrder {
 public:
  void clear();
  // The next row in arrival order, with its key's lead.
  void add(SortLead lead);
  // Room for `rows` rows to come, whose leads may be written at the returned place, the
  // k-th row's at [k], before addAhead takes each in.
  SortLead* leadsAhead(size_t rows);
  void addAhead();
  size_t size() const { return order_.size(); }
  // Rows that the next read of the order puts in place first.
  size_t unsettled() const { return order_.size() - settled_; }
  // The arrival number of the row at `row` of the order; `keys` gives the rows' keys.
  size_t arrival(size_t row, const RowKeys& keys) const;

 private:
  void settle(const RowKeys& keys) const;
  struct Sortable {
    SortLead lead;
    uint32_t id;
  };
  void sortByLeads(const RowKeys& keys) const;
  static void sortStablyByLeads(std::vector<Sortable>& rows);
  void spliceIn(const RowKeys& keys) const;
  bool comesBefore(uint32_t a, uint32_t b, const RowKeys& keys) const;

  // per arrival; past order_'s rows, leads written ahead
  std::vector<SortLead, LargeBlockAllocator<SortLead>> leads_;
  mutable std::vector<uint32_t, LargeBlockAllocator<uint32_t>> order_;
  mutable size_t settled_ = 0;  // rows of order_ already in place
};

}  // namespace qs
