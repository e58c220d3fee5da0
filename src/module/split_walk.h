#pragma once
// The walk of a large module as its record chain is found, shared out with helper threads
// where there are any. It leaves the same tables, display rows and observer calls as the walk in
// turn.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "module/report_list.h"
#include "module/tables.h"
#include "module/walk_observer.h"

namespace qs {

// How Loadsource walks a large module: from `minBytes` on, its records are read in one pass
// as their chain is found in pieces of `pieceBytes` (record_chain.h), by helper threads
// where the process has them, while the calling thread adds the rows and display rows in
// record order and tells the observer after each record. The tables and the observer's
// calls are the same as those of the walk in turn; a `minBytes` of 0 splits every module,
// as tests do, and small pieces make the chain be found from many guesses.
struct WalkSplit {
  int64_t minBytes = int64_t{4} << 20;
  // Eight pieces side by side make a group that one thread follows: in groups of 4 MiB a
  // helper that joins late, or holds the last group, keeps the others waiting little.
  size_t pieceBytes = size_t{512} << 10;
};

// Walks `bytes`, a whole file of under 4 GiB, from offset 0 into the emptied tables,
// moving `p` past every whole record; throws WalkEnded (record_rows.h) where the walk in
// turn would meet the read error.
void walkSplit(std::string_view bytes, const WalkSplit& split, int64_t& p, ModuleIndex& index,
               ReportList& lvdisplay, WalkObserver& observer);

}  // namespace qs
