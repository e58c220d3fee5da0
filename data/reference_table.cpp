/*
 * Turns the tab-separated table text into a master name and entries, then writes those out as a
 * run of tagged, length-prefixed subrecords. Parsing checks the shape of each line and that a
 * master was named; building checks the size of the leading block. Both fail with
 * std::runtime_error and share no state beyond the table handed from one to the other.
 */
#include "reference_table.h"

#include <stdexcept>

namespace qs::data {

namespace {

std::string subrecord(std::string_view tag, std::string_view data) {
  std::string bytes(tag);
  const auto n = static_cast<uint32_t>(data.size());
  // Lowest byte first, whatever the host's byte order: 300 (0x12C) is written 2C 01 00 00. The
  // length counts the data alone, without the 8 bytes before it.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(n >> shift & 0xFF));
  bytes.append(data);
  return bytes;
}

std::string zeroTerminated(std::string_view text) {
  return std::string(text) + '\0';
}

std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // At the last field tab is npos, so the count runs past the end and substr takes what remains;
    // a line ending in a tab thus yields a final empty field.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

ReferenceTable parseReferenceTable(std::string_view text) {
  ReferenceTable table;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto fields = splitTabs(line);
    const auto bad = [&](const char* why) {
      return std::runtime_error("reference table line " + std::to_string(lineNumber) + ": " + why);
    };
    if (fields[0] == "master") {
      if (fields.size() != 2) throw bad("expected: master<TAB>file name");
      table.master = std::string(fields[1]);
    } else {
      if (fields.size() < 2 || fields.size() > 3) throw bad("expected: model<TAB>script[<TAB>id]");
      if (fields[0].empty() || fields[1].empty()) throw bad("model and script must not be empty");
      table.entries.push_back({std::string(fields[0]), std::string(fields[1]),
                               fields.size() == 3 ? std::string(fields[2]) : std::string()});
    }
  }
  if (table.master.empty()) throw std::runtime_error("reference table: no master line");
  return table;
}

std::string buildReferenceFile(const ReferenceTable& table) {
  std::string bytes = subrecord("MAST", zeroTerminated(table.master));
  bytes += subrecord("DATA", std::string(8, '\0'));
  // MAST takes 8 + 15 + 1 bytes and DATA 8 + 8, hence 24 + 16 = 40; a 12-character name would give
  // 37.
  if (bytes.size() != 40) {
    throw std::runtime_error(
        "the master's name must have 15 characters, so that the leading "
        "block is 40 bytes; \"" +
        table.master + "\" makes it " + std::to_string(bytes.size()));
  }
  for (const Entry& entry : table.entries) {
    bytes += subrecord("MODL", zeroTerminated(entry.model));
    bytes += subrecord("SCRI", zeroTerminated(entry.script));
    // An empty ID skips zeroTerminated, whose lone zero byte would make the length 1.
    bytes += subrecord("NAME", entry.bookId.empty() ? std::string() : zeroTerminated(entry.bookId));
  }
  return bytes;
}

}  // namespace qs::data
