#pragma once
// Loadsource: one walk over the records of the module open in a stream, filling the
// record table, the book table and the book display list.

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
