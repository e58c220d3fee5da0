#include "module/record_rows.h"

#include "module/header_step.h"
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

BookSearches bookSearches(int64_t p, int64_t L) {
  // An SCRI without data is no script: its search goes on past it, and past one stops at a
  // subrecord that runs past the record or the file, as a book without a script.
  static const BookSearches kBookSearches = [] {
    BookSearches made;
    for (size_t f = 0; f < kBookFieldCount; ++f) made[f] = {kBookTags[f], 0, false, f == kSCRI};
    made[kBookId] = {"NAME", 0};
    made[kBookScroll] = {"BKDT", 0, true};
    return made;
  }();
  // The ID is searched with the record table's bound; the book's own searches reach a
  // subrecord header further.
  BookSearches searches = kBookSearches;
  for (SubrecordSearch& search : searches) search.bound = p + L + kSubrecordHeaderSize;
  searches[kBookId].bound = p + L;
  searches[kSCRI].end = p + kRecordHeaderSize + L;
  return searches;
}

void answerBookSearches(std::string_view bytes, int64_t p, int64_t L, BookSearches& searches) {
  if (answerBookSearchesInOrder(bytes, p, L, searches)) return;
  searches = bookSearches(p, L);
  answerSearches(bytes, p + kRecordHeaderSize, searches);
}

bool answerBookSearchesInOrder(std::string_view bytes, int64_t p, int64_t L,
                               BookSearches& searches) {
  const auto size = static_cast<int64_t>(bytes.size());
  const int64_t start = p + kRecordHeaderSize;
  const int64_t end = start + L;
  if (p < 0 || L < 0 || !fitsBefore(start, L, size)) return false;
  static const std::array<uint32_t, kBookFieldCount> kTags = [] {
    std::array<uint32_t, kBookFieldCount> made{};
    for (size_t f = 0; f < kBookFieldCount; ++f)
      made[f] = SubrecordSearch(kBookTags[f], 0).foldedTag;
    return made;
  }();
  std::array<int64_t, kBookFieldCount> at{};
  std::array<int32_t, kBookFieldCount> length{};
  uint32_t present = 0;
  size_t next = 0;
  for (int64_t q = start; q < end;) {
    const SubrecordStep step = subrecordAt(bytes, q, end);
    if (!step.whole(end)) return false;
    const int32_t dataLength = step.length;
    const uint32_t tag = foldedTagOf(step.tag());
    while (next < kBookFieldCount && kTags[next] != tag) ++next;
    if (next == kBookFieldCount) return false;
    at[next] = q;
    length[next] = dataLength;
    present |= uint32_t{1} << next;
    ++next;
    q = step.next();
  }
  // Every subrecord lies inside the file and none repeats a field's tag, so each search
  // finds its field's subrecord if that starts below its bound and is missing otherwise;
  // only an empty last subrecord starts at a field's bound.
  const int64_t bookBound = p + L + kSubrecordHeaderSize;
  const auto has = [&](size_t f) { return (present >> f & 1U) != 0; };
  if (has(kBKDT) && !fitsBefore(at[kBKDT], kNinthDataByte + 1, size)) return false;
  for (size_t f = 0; f < kBookFieldCount; ++f) {
    if (has(f) && at[f] >= bookBound) return false;
  }
  const auto answer = [](SubrecordSearch& search, bool found, int64_t offset, int32_t dataLength) {
    search.outcome = found ? Outcome::Found : Outcome::Missing;
    search.offset = found ? offset : 0;
    search.length = found ? dataLength : 0;
  };
  for (size_t f = 0; f < kBookFieldCount; ++f) {
    const bool found = has(f) && !(f == kSCRI && length[f] == 0);
    answer(searches[f], found, at[f], length[f]);
  }
  answer(searches[kBookId], has(kNAME) && at[kNAME] < p + L, at[kNAME], length[kNAME]);
  answer(searches[kBookScroll], has(kBKDT), at[kBKDT], length[kBKDT]);
  return true;
}

RowState fillBookRow(std::string_view bytes, int64_t p, int64_t L, BookRow& row, BookRows& table) {
  constexpr size_t kId = kBookId;
  constexpr size_t kScroll = kBookScroll;
  BookSearches searches;
  answerBookSearches(bytes, p, L, searches);
  if (searches[kId].outcome == Outcome::Fails) return RowState::None;

  row.offset = static_cast<uint32_t>(p);
  row.filled = kBookFirstFieldColumn;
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
    row.filled += kBookColumnsPerField;
  }
  row.filled = kBookScrollColumn;
  if (searches[kScroll].outcome == Outcome::Fails) return placed(RowState::Short);
  if (searches[kScroll].outcome == Outcome::Found) {
    row.bkScroll =
        static_cast<uint8_t>(bytes[static_cast<size_t>(searches[kScroll].offset + kNinthDataByte)]);
  }
  row.filled = kBookColumns;
  return placed(RowState::Whole);
}

}  // namespace qs
