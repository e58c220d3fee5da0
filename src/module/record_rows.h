#pragma once
// One record's rows as both walks of Loadsource fill them: its row in lvsource or lvdata
// from the record's searches, and what that row's state leaves in the tables.

#include <array>
#include <cstdint>
#include <string_view>

#include "module/record_layout.h"
#include "module/record_searches.h"
#include "module/report_list.h"
#include "module/tables.h"

namespace qs {

// A search of the walk met the read error: the walk ends where it stands.
struct WalkEnded {};

// How far a record's row got: not begun (its ID search failed), cut short by a failing
// search, or whole. Only a whole row lets the walk go on.
enum class RowState : uint8_t { None, Short, Whole };

// The record of type `t` at `p` with length `L` in `bytes`, a whole file.
RowState fillSourceRow(std::string_view bytes, int64_t p, std::string_view t, int64_t L,
                       SourceRow& row);
// Whether the record table's searches of the record at `p` with length `L` stay inside a
// file of `size` bytes whatever the record holds: every subrecord they may read starts
// below p + L, and even the longest that a length field gives ends inside the file. Its
// row is then whole, which a walk that keeps no record table knows without reading it.
inline bool sourceRowIsWhole(int64_t size, int64_t p, int64_t L) {
  constexpr int64_t kLongestData = 0xFFFFFF;
  return size - (p + L) >= kLongestData + kSubrecordHeaderSize;
}
// A book's searches: its fields in kBookTags' order, then its ID with the record table's
// bound and BKDT's ninth data byte.
inline constexpr size_t kBookId = kBookFieldCount;
inline constexpr size_t kBookScroll = kBookFieldCount + 1;
using BookSearches = std::array<SubrecordSearch, kBookFieldCount + 2>;
// Those searches, unanswered, for the book at `p` with length `L`.
BookSearches bookSearches(int64_t p, int64_t L);
// The book at `p` with length `L` in `bytes` as answerSearches answers bookSearches.
void answerBookSearches(std::string_view bytes, int64_t p, int64_t L, BookSearches& searches);
// The same answers from one pass that holds where the record's subrecords fill it exactly,
// inside the file, each with a field's tag, in kBookTags' order and no tag twice, as books
// have them; false, with the searches left as they were, wherever that breaks.
bool answerBookSearchesInOrder(std::string_view bytes, int64_t p, int64_t L,
                               BookSearches& searches);
// A book's places that do not fit its row go to `table`'s wide rows.
RowState fillBookRow(std::string_view bytes, int64_t p, int64_t L, BookRow& row, BookRows& table);

// What a row's state leaves: a row not begun is taken back; a book's row gets its display
// row, which `addWholeDisplay` adds for a whole one and which stays empty for a short one.
// Returns whether the record's row stays in its table.
template <typename AddWholeDisplay>
bool settleRow(RowState state, bool isBook, ReportList& lvdisplay,
               AddWholeDisplay&& addWholeDisplay) {
  if (isBook && state == RowState::Whole) addWholeDisplay();
  if (isBook && state == RowState::Short) lvdisplay.addRow({});
  return state != RowState::None;
}

}  // namespace qs
