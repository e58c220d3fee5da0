#pragma once
// The tables as qspatch prints them: "[name]", the captions, one line per row, cells
// tab-separated, bytes outside printable ASCII and tab and backslash as \xNN, then a
// blank line. A row that a failed walk left short has only the cells it holds.

#include <ostream>
#include <string_view>

#include "module/report_list.h"
#include "module/tables.h"

namespace qs::cli {

void printSourceTable(std::ostream& out, const ModuleIndex& index);
void printBookTable(std::ostream& out, const ModuleIndex& index);
void printReportList(std::ostream& out, std::string_view name, const ReportList& list);
void printReferenceTable(std::ostream& out, const RefTable& lvref);

}  // namespace qs::cli
