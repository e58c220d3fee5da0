#include "module/record_rows.h"

#include "module/record_access.h"
#include "module/record_layout.h"
#include "module/record_searches.h"

namespace qs {

namespace {
using Outcome = SubrecordSearch::Outcome;
}  // namespace

RowState fillSourceRow(std::string_view bytes, int64_t p, std::string_view t, int64_t L,
                       SourceRow& row) {
  // The record table looks a subrecord header short of the record's end.
  const int64_t bound = p + L;
  std::array<SubrecordSearch, 2> searches = {SubrecordSearch(t == "SCPT" ? "SCHD" : "NAME", bound),
                                             SubrecordSearch("FNAM", bound)};
  answerSearches(bytes, p + kRecordHeaderSize, searches);
  if (searches[0].outcome == Outcome::Fails) return RowState::None;
  row.id = cellOf(bytes, searches[0]).data;
  row.filled = 1;
  if (searches[1].outcome == Outcome::Fails) return RowState::Short;
  row.name = cellOf(bytes, searches[1]).data;
  row.offset = p;
  row.size = L + kRecordHeaderSize;
  row.type = t;
  row.filled = SourceRow::kFilledWhenComplete;
  return RowState::Whole;
}

RowState fillBookRow(std::string_view bytes, int64_t p, int64_t L, BookRow& row, BookRows& table) {
  // The ID is searched for books too, with the record table's bound, and not stored;
  // only its failure matters. The book's own searches reach a subrecord header further.
  const int64_t bookBound = p + L + kSubrecordHeaderSize;
  constexpr size_t kId = kBookFieldCount;
  constexpr size_t kScroll = kBookFieldCount + 1;
  using Searches = std::array<SubrecordSearch, kBookFieldCount + 2>;
  // An SCRI without data is no script: its search goes on past it.
  static const Searches kBookSearches = [] {
    Searches made;
    for (size_t f = 0; f < kBookFieldCount; ++f) made[f] = {kBookTags[f], 0, false, f == kSCRI};
    made[kId] = {"NAME", 0};
    made[kScroll] = {"BKDT", 0, true};
    return made;
  }();
  Searches searches = kBookSearches;
  for (SubrecordSearch& search : searches) search.bound = bookBound;
  searches[kId].bound = p + L;
  answerSearches(bytes, p + kRecordHeaderSize, searches);
  if (searches[kId].outcome == Outcome::Fails) return RowState::None;

  row.offset = static_cast<uint32_t>(p);
  row.filled = 3;
  std::array<int64_t, kBookFieldCount> at{};
  std::array<int64_t, kBookFieldCount> dataLength{};
  const auto placed = [&](RowState state) {
    table.place(row, L, at, dataLength);
    return state;
  };
  for (size_t f = 0; f < kBookFieldCount; ++f) {
    if (searches[f].outcome == Outcome::Fails) return placed(RowState::Short);
    if (searches[f].outcome == Outcome::Found) {
      at[f] = searches[f].offset;
      dataLength[f] = searches[f].length;
    }
    row.filled += 3;
  }
  row.filled += 3;
  if (searches[kScroll].outcome == Outcome::Fails) return placed(RowState::Short);
  if (searches[kScroll].outcome == Outcome::Found) {
    row.bkScroll =
        static_cast<uint8_t>(bytes[static_cast<size_t>(searches[kScroll].offset + kNinthDataByte)]);
  }
  row.filled += 1;
  return placed(RowState::Whole);
}

}  // namespace qs
