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
  // A missing ID is no failure: the row goes on with an empty one. Only a search that fails ends
  // it.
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
  // Success writes only outcome, offset and length, so tags and bounds may still be unset; they
  // are built only after a refusal.
  if (answerBookSearchesInOrder(bytes, p, L, searches)) return;
  searches = bookSearches(p, L);
  answerSearches(bytes, p + kRecordHeaderSize, searches);
}

namespace {

// A book's fields as one pass over its subrecords finds them, where they lie as
// answerBookSearchesInOrder asks.
struct FieldsInOrder {
  std::array<int64_t, kBookFieldCount> at{};
  std::array<int32_t, kBookFieldCount> length{};
  uint32_t present = 0;
  bool has(size_t f) const { return (present >> f & 1U) != 0; }
  // A field the searches find: an SCRI without data is no script.
  bool found(size_t f) const { return has(f) && !(f == kSCRI && length[f] == 0); }
};

bool fieldsInOrder(std::string_view bytes, int64_t p, int64_t L, FieldsInOrder& fields) {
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
  size_t next = 0;
  for (int64_t q = start; q < end;) {
    const SubrecordStep step = subrecordAt(bytes, q, end);
    if (!step.whole(end)) return false;
    const uint32_t tag = foldedTagOf(step.tag());
    while (next < kBookFieldCount && kTags[next] != tag) ++next;
    if (next == kBookFieldCount) return false;
    fields.at[next] = q;
    fields.length[next] = step.length;
    fields.present |= uint32_t{1} << next;
    ++next;
    q = step.next();
  }
  // Every subrecord lies inside the file and none repeats a field's tag, so each search
  // finds its field's subrecord if that starts below its bound and is missing otherwise;
  // only an empty last subrecord starts at a field's bound.
  const int64_t bookBound = p + L + kSubrecordHeaderSize;
  if (fields.has(kBKDT) && !fitsBefore(fields.at[kBKDT], kNinthDataByte + 1, size)) return false;
  for (size_t f = 0; f < kBookFieldCount; ++f) {
    if (fields.has(f) && fields.at[f] >= bookBound) return false;
  }
  return true;
}

}  // namespace

bool answerBookSearchesInOrder(std::string_view bytes, int64_t p, int64_t L,
                               BookSearches& searches) {
  FieldsInOrder fields;
  if (!fieldsInOrder(bytes, p, L, fields)) return false;
  const auto answer = [](SubrecordSearch& search, bool found, int64_t offset, int32_t dataLength) {
    search.outcome = found ? Outcome::Found : Outcome::Missing;
    search.offset = found ? offset : 0;
    search.length = found ? dataLength : 0;
  };
  for (size_t f = 0; f < kBookFieldCount; ++f) {
    answer(searches[f], fields.found(f), fields.at[f], fields.length[f]);
  }
  answer(searches[kBookId], fields.has(kNAME) && fields.at[kNAME] < p + L, fields.at[kNAME],
         fields.length[kNAME]);
  answer(searches[kBookScroll], fields.has(kBKDT), fields.at[kBKDT], fields.length[kBKDT]);
  return true;
}

RowState fillBookRow(std::string_view bytes, int64_t p, int64_t L, BookRow& row, BookRows& table) {
  constexpr size_t kId = kBookId;
  constexpr size_t kScroll = kBookScroll;
  // In the fields' order no search fails, so the row is whole: made from the one pass
  // straight away, as the answers below would make it.
  if (FieldsInOrder fields; fieldsInOrder(bytes, p, L, fields)) {
    row.offset = static_cast<uint32_t>(p);
    std::array<int64_t, kBookFieldCount> at{};
    std::array<int64_t, kBookFieldCount> dataLength{};
    for (size_t f = 0; f < kBookFieldCount; ++f) {
      if (!fields.found(f)) continue;
      at[f] = fields.at[f];
      dataLength[f] = fields.length[f];
    }
    if (fields.has(kBKDT)) {
      row.bkScroll =
          static_cast<uint8_t>(bytes[static_cast<size_t>(fields.at[kBKDT] + kNinthDataByte)]);
    }
    row.filled = kBookColumns;
    table.place(row, L, at, dataLength);
    return RowState::Whole;
  }
  BookSearches searches = bookSearches(p, L);
  answerSearches(bytes, p + kRecordHeaderSize, searches);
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
