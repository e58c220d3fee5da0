#pragma once
// The module walk written as plainly as the behaviour gives it: every cell from its own
// GetSpecificData, GetSpecificOffSet, GetSpecificSize or GetSpecificHex call on the
// stream, one after another, each search starting again at the record's first
// subrecord (a book's SCRI search goes on past each SCRI without data, which is no script,
// and past one stops at a subrecord that runs past the record or the file).
// Slow on purpose: tests and fuzz targets hold the fast Loadsource to it.

#include <cstdint>
#include <string>
#include <vector>

#include "module/read_stream.h"
#include "module/report_list.h"
#include "module/tables.h"

namespace qs::test {

using TextRows = std::vector<std::vector<std::string>>;

// What a walk leaves, as text: each row holds the cells filled so far, in column order,
// numbers in decimal ("Model" of lvsource is never filled, so complete rows have 5).
struct WalkText {
  TextRows lvsource;
  TextRows lvdata;
  TextRows lvdisplay;              // in lvdisplay's sorted order
  std::vector<int64_t> positions;  // the progress position after each record
  bool failed = false;
  friend bool operator==(const WalkText&, const WalkText&) = default;
};

// Runs the plain walk on `stream`; on the read error it closes the stream, as Loadsource does.
WalkText referenceWalk(ReadStream& stream);

// The tables of a fast walk as the same text. `positions` stays empty.
WalkText walkText(const ModuleIndex& index, const ReportList& lvdisplay);

// The rows of a list in its current order, cells as text.
TextRows rowsOf(const ReportList& list);

// Readable dump of a module's records for failure messages: offsets, tags, lengths.
std::string describeModule(std::string_view bytes);

}  // namespace qs::test
