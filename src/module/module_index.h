#pragma once
// Loadsource: one walk over the records of the module open in a stream, filling the
// record table, the book table and the book display list.

#include "module/read_stream.h"
#include "module/report_list.h"
#include "module/tables.h"
#include "module/walk_observer.h"

namespace qs {

// lvdisplay's columns.
ReportList makeBookDisplayList();

// How Loadsource shares out a large module: from `minBytes` on, helper threads find its
// records in pieces of `pieceBytes` and answer their searches in chunks of
// `recordsPerChunk` records, while the calling thread adds the display rows in record
// order and tells the observer after each record. The tables and the observer's calls are
// the same either way; tests make small modules split too.
struct WalkSplit {
  int64_t minBytes = int64_t{4} << 20;
  uint32_t recordsPerChunk = 256;
  size_t pieceBytes = size_t{2} << 20;
};

// Empties the tables and walks the stream from offset 0. A read past the end ends the
// walk: the rows so far stay, the row being filled stays short, `ModuleStream` is closed
// and `index.walkFailed` is set. Nothing is thrown for that.
void Loadsource(ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer, const WalkSplit& split = {});

}  // namespace qs
