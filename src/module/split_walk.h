#pragma once
// The walk of a large module shared out with helper threads. It leaves the same tables,
// display rows and observer calls as the walk in turn.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module/report_list.h"
#include "module/tables.h"
#include "module/walk_observer.h"

namespace qs {

// How Loadsource shares out a large module: from `minBytes` on, where the process has
// helper threads, they find its records in pieces of `pieceBytes` and answer their
// searches in chunks of `recordsPerChunk` records, while the calling thread adds the
// display rows in record order and tells the observer after each record. The tables and
// the observer's calls are the same either way; a `minBytes` of 0 splits every module,
// helpers or none, as tests do.
struct WalkSplit {
  int64_t minBytes = int64_t{4} << 20;
  uint32_t recordsPerChunk = 256;
  size_t pieceBytes = size_t{2} << 20;
};

// Walks `bytes`, a whole file of under 4 GiB, from offset 0 into the emptied tables,
// moving `p` past every whole record; throws WalkEnded (record_rows.h) where the walk in
// turn would meet the read error.
void walkSplit(std::string_view bytes, const WalkSplit& split, int64_t& p, ModuleIndex& index,
               ReportList& lvdisplay, WalkObserver& observer);

}  // namespace qs
