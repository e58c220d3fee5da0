#pragma once
// One record's rows as both walks of Loadsource fill them: its row in lvsource or lvdata
// from the record's searches, and what that row's state leaves in the tables.

#include <array>
#include <cstdint>
#include <string_view>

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
