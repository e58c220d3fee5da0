#pragma once
// Loadsource: one walk over the records of the module open in a stream, filling the
// record table, the book table and the book display list.
//
// The same tables come by several lanes, each faster where the one before is plain, and a
// test holds each to the one it stands for:
// - walks: in turn (module_index.cpp) for a small module; for a large one in one pass, the
//   rows filled as the record chain is found in pieces (record_chain.h), with helpers where
//   there are cores (split_walk.h); either keeping lvdata alone (ModuleIndex::booksOnly).
//   All three against the plain walk of the tests (tests/support/reference_walk.h), every
//   cell, row, display row and progress position: tests/module/walk_equivalence_test.cpp,
//   fuzz/index_fuzz.cpp. The chain in pieces against the chain in turn:
//   tests/module/record_chain_test.cpp.
// - searches: each search alone on the stream (record_access.h, which the plain walk uses);
//   many at once from one pass (record_searches.h); a book's from one pass in its fields'
//   order (answerBookSearchesInOrder, record_rows.h), which hands every other book to the
//   pass before: tests/module/record_rows_test.cpp and the walk tests above.
// Those over raw bytes, and the rewriter's layout, take their steps through header_step.h.

#include "module/read_stream.h"
#include "module/report_list.h"
#include "module/split_walk.h"
#include "module/tables.h"
#include "module/walk_observer.h"

namespace qs {

// lvdisplay's columns.
ReportList makeBookDisplayList();

// Empties the tables and walks the stream from offset 0. A read past the end ends the
// walk: the rows so far stay, the row being filled stays short, `ModuleStream` is closed
// and `index.walkFailed` is set. Nothing is thrown for that.
void Loadsource(ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer, const WalkSplit& split = {});

}  // namespace qs
