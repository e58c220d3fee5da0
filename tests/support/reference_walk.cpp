/*
 * Reads a module's records from a stream one after another into rows of text, and turns a
 * ModuleIndex into rows of the same layout, so that the two can be compared cell by cell.
 * referenceWalk moves a position from record to record and, once its loop has ended, passes the
 * display rows through a ReportList to get their sorted order. Cells go straight into the result
 * as they are read, so a read error leaves each table filled exactly as far as the walk came.
 * describeModule works on plain bytes and needs no stream.
 */
#include "support/reference_walk.h"

#include <algorithm>
#include <sstream>

#include "module/module_index.h"
#include "module/record_access.h"

namespace qs::test {

namespace {

std::string text(int64_t number) {
  return std::to_string(number);
}

// The byte is taken as unsigned because a plain char may be negative, and its shifted value would
// then index outside the digits. 0xE9 becomes \xE9: its high half 14 picks E, its low half picks
// 9.
std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += "0123456789ABCDEF"[u >> 4];
      out += "0123456789ABCDEF"[u & 0xF];
    }
  }
  return out;
}

// The offset counts from the start of the stream and the size includes the subrecord's 8 header
// bytes. The defaults, empty and 0 and 0, stand for no subrecord.
struct Cell {
  std::string data;
  int64_t offset = 0;
  int64_t size = 0;
};

Cell searched(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag) {
  return {std::string(GetSpecificData(stream, start, bound, tag)),
          GetSpecificOffSet(stream, start, bound, tag), GetSpecificSize(stream, start, bound, tag)};
}

// A book's cell for `tag`. An SCRI without data is no script: past one, the search goes on
// to the first SCRI with data and stops, as no script, at a subrecord that runs past the
// record (ending at `recordEnd`) or the file.
Cell bookCell(ReadStream& stream, int64_t start, int64_t bound, int64_t recordEnd,
              std::string_view tag) {
  // A size of 8 is a header with no data behind it; only that SCRI needs the longer search below.
  if (tag != "SCRI" || GetSpecificSize(stream, start, bound, tag) != 8) {
    return searched(stream, start, bound, tag);
  }
  const int64_t end = std::min(recordEnd, stream.size());
  for (int64_t q = GetSpecificOffSet(stream, start, bound, tag) + 8;
       q < bound && q < stream.size();) {
    // referenceWalk's bound lies 8 bytes before recordEnd, so q is still more than 8 bytes short
    // of it here. This therefore ends the search only where the file stops inside the record.
    if (end - q < 8) return {};
    stream.seek(q);
    const bool isScript = sameText(GetWord(stream), tag);
    const int64_t n = GetValue(stream);
    // Tested before the tag is acted on, so an overrunning subrecord of any tag ends the search.
    // With q = 100, n = 20 and end = 120, the data would reach 128.
    if (q + 8 + n > end) return {};
    if (isScript && n > 0) return {std::string(GetRaw(stream, q + 8, n)), q, n + 8};
    q += n + 8;
  }
  return {};
}

}  // namespace

WalkText referenceWalk(ReadStream& stream) {
  WalkText out;
  TextRows display;  // in the order the rows came
  int64_t p = 0;
  try {
    while (p < stream.size()) {
      stream.seek(p);
      const std::string t(GetWord(stream));
      const int64_t L = GetValue(stream);
      // Searched for books too, although their rows do not use it: a read error here ends the walk
      // before the record has a row in either table.
      const std::string id(GetSpecificData(stream, p + 16, p + L, t == "SCPT" ? "SCHD" : "NAME"));
      if (t != "BOOK") {
        std::vector<std::string>& row = out.lvsource.emplace_back();
        row.push_back(id);
        row.emplace_back(GetSpecificData(stream, p + 16, p + L, "FNAM"));
        row.push_back(text(p));
        row.push_back(text(L + 16));
        row.push_back(t);
      } else {
        std::vector<std::string>& row = out.lvdata.emplace_back();
        std::vector<std::string>& shown = display.emplace_back();
        const int64_t start = p + 16;
        // For a book at p = 0 with L = 30, the subrecords start at 16, the search bound is 38 and
        // the record ends at 46. Other records are searched only up to p + L, here 30.
        const int64_t bound = p + L + 8;
        const int64_t end = p + 16 + L;
        row.push_back(t);
        row.push_back(text(p));
        row.push_back("16");
        for (const std::string_view tag : kBookTags) {
          const Cell cell = bookCell(stream, start, bound, end, tag);
          row.push_back(cell.data);
          row.push_back(text(cell.offset));
          row.push_back(text(cell.size));
        }
        row.push_back(text(p + 4));
        row.push_back(text(L));
        int64_t matchSize = 0;
        // Sums the same sizes that were put in the row, headers included, by searching again; a
        // subrecord that is not found adds 0.
        for (const std::string_view tag : kBookTags) {
          matchSize += bookCell(stream, start, bound, end, tag).size;
        }
        row.push_back(text(matchSize));
        row.push_back(text(GetSpecificHex(stream, start, bound, "BKDT")));
        shown.emplace_back(GetSpecificData(stream, start, bound, "FNAM"));
        shown.emplace_back(GetSpecificData(stream, start, bound, "MODL"));
        shown.push_back(bookCell(stream, start, bound, end, "SCRI").data);
      }
      // L does not count the 16 header bytes. The position is noted only after the whole record
      // was read, so a record that fails leaves none.
      p += L + 16;
      out.positions.push_back(p);
    }
  } catch (const ReadError&) {
    out.failed = true;
    stream.close();
  }
  ReportList sorted = makeBookDisplayList();
  // Runs after a failed walk as well, so a partly filled display row is sorted in with the rest.
  for (const auto& row : display) {
    std::vector<std::string_view> cells(row.begin(), row.end());
    sorted.addRow(cells);
  }
  out.lvdisplay = rowsOf(sorted);
  return out;
}

// The result has no positions, and WalkText's equality includes them, so they must be set aside
// before it is compared whole with a referenceWalk result.
WalkText walkText(const ModuleIndex& index, const ReportList& lvdisplay) {
  WalkText out;
  for (const SourceRow& source : index.lvsource) {
    std::vector<std::string> row = {std::string(source.id), std::string(source.name),
                                    text(source.offset), text(source.size),
                                    std::string(source.type)};
    // Cuts off the cells the walk had not reached when it failed, so that a partial row has the
    // same length as the plain walk's.
    row.resize(static_cast<size_t>(source.filled));
    out.lvsource.push_back(std::move(row));
  }
  for (const BookRow& book : index.lvdata) {
    std::vector<std::string> row = {"BOOK", text(book.offset), "16"};
    for (size_t f = 0; f < kBookFieldCount; ++f) {
      const SubrecordCell cell = index.field(book, static_cast<BookField>(f));
      row.emplace_back(cell.data);
      row.push_back(text(cell.offset));
      row.push_back(text(cell.size));
    }
    // These follow the field cells in the order referenceWalk pushes them, since rows are compared
    // by position.
    for (const int64_t number : {book.totalSizeOffset(), index.totalSize(book),
                                 index.matchSize(book), int64_t{book.bkScroll}}) {
      row.push_back(text(number));
    }
    row.resize(static_cast<size_t>(book.filled));
    out.lvdata.push_back(std::move(row));
  }
  out.lvdisplay = rowsOf(lvdisplay);
  out.failed = index.walkFailed;
  return out;
}

TextRows rowsOf(const ReportList& list) {
  TextRows rows;
  for (size_t r = 0; r < list.rowCount(); ++r) {
    std::vector<std::string>& row = rows.emplace_back();
    for (size_t c = 0; c < list.cellCount(r); ++c) row.emplace_back(list.cell(r, c));
  }
  return rows;
}

std::string describeModule(std::string_view bytes) {
  std::ostringstream out;
  const auto size = static_cast<int64_t>(bytes.size());
  out << size << " bytes\n";
  int64_t p = 0;
  while (p < size) {
    // A tag and a length need 8 bytes; with fewer left, the substr calls below could start past
    // the end and throw.
    if (size - p < 8) {
      out << "  @" << p << " " << size - p << " stray bytes\n";
      break;
    }
    const int64_t L = lengthField(bytes.substr(static_cast<size_t>(p) + 4, 4));
    out << "  @" << p << " record '" << printable(bytes.substr(static_cast<size_t>(p), 4))
        << "' L=" << L << "\n";
    int64_t q = p + 16;
    while (q < p + 16 + L && q < size) {
      if (size - q < 8) {
        out << "    @" << q << " " << size - q << " stray bytes\n";
        break;
      }
      const int64_t n = lengthField(bytes.substr(static_cast<size_t>(q) + 4, 4));
      out << "    @" << q << " '" << printable(bytes.substr(static_cast<size_t>(q), 4))
          << "' n=" << n << "\n";
      // A subrecord may claim to reach past its record. That ends this loop, but the next record
      // is still placed by L alone.
      q += n + 8;
    }
    p += L + 16;
  }
  return out.str();
}

}  // namespace qs::test
