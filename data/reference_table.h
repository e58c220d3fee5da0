#pragma once
// The readable source of QSScripts.dat and the bytes it becomes. Models, scripts and
// IDs are written zero-terminated, as the game stores them in books.

#include <string>
#include <string_view>
#include <vector>

namespace qs::data {

struct Entry {
  std::string model;
  std::string script;
  std::string bookId;  // empty: the entry applies to every book with the model
};

struct ReferenceTable {
  std::string master;
  std::vector<Entry> entries;
};

// Throws std::runtime_error naming the line for a malformed table.
ReferenceTable parseReferenceTable(std::string_view text);

// The 40-byte leading block (MAST and DATA subrecords) followed by one MODL, SCRI and
// NAME subrecord per entry; an ID-less entry's NAME has data length 0.
std::string buildReferenceFile(const ReferenceTable& table);

}  // namespace qs::data
