#include "cli/table_print.h"

#include <string>
#include <vector>

namespace qs::cli {

namespace {

class Row {
 public:
  explicit Row(std::ostream& out) : out_(out) {}
  ~Row() { out_ << '\n'; }
  Row& text(std::string_view cell) {
    separate();
    printEscaped(out_, cell);
    return *this;
  }
  Row& number(int64_t value) {
    separate();
    out_ << value;
    return *this;
  }

 private:
  void separate() {
    if (!first_) out_ << '\t';
    first_ = false;
  }
  std::ostream& out_;
  bool first_ = true;
};

void printHeader(std::ostream& out, std::string_view name,
                 const std::vector<std::string>& captions) {
  out << '[' << name << "]\n";
  Row row(out);
  for (const auto& caption : captions) row.text(caption);
}

void subrecordCells(Row& row, const SubrecordCell& cell) {
  row.text(cell.data).number(cell.offset).number(cell.size);
}

}  // namespace

void printEscaped(std::ostream& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '\\') {
      out << "\\x" << kHex[u >> 4] << kHex[u & 0xF];
    } else {
      out << c;
    }
  }
}

void printSourceTable(std::ostream& out, const ModuleIndex& index) {
  printHeader(out, "lvsource", {"ID", "Name", "Offset", "Size", "Type", "Model"});
  for (const SourceRow& source : index.lvsource) {
    Row row(out);
    if (source.filled >= 1) row.text(source.id);
    if (source.complete()) {
      row.text(source.name).number(source.offset).number(source.size).text(source.type).text("");
    }
  }
  out << '\n';
}

void printBookTable(std::ostream& out, const ModuleIndex& index) {
  std::vector<std::string> captions = {"BOOK", "Offset", "Size"};
  for (const auto tag : kBookTags) {
    captions.emplace_back(tag);
    captions.emplace_back("Offset");
    captions.emplace_back("Size");
  }
  for (const char* caption : {"Total Size Offset", "Total Size", "Match Size", "BK/Scroll"}) {
    captions.emplace_back(caption);
  }
  printHeader(out, "lvdata", captions);
  for (const BookRow& book : index.lvdata) {
    Row row(out);
    if (book.filled >= 3) row.text("BOOK").number(book.offset).text("16");
    for (int f = 0; f < kBookFieldCount && book.filled >= 3 * (f + 2); ++f) {
      subrecordCells(row, book.fields[f]);
    }
    if (book.filled >= 30)
      row.number(book.totalSizeOffset).number(book.totalSize).number(book.matchSize);
    if (book.filled >= 31) row.number(book.bkScroll);
  }
  out << '\n';
}

void printReportList(std::ostream& out, std::string_view name, const ReportList& list) {
  printHeader(out, name, list.captions());
  for (size_t r = 0; r < list.rowCount(); ++r) {
    Row row(out);
    for (size_t c = 0; c < list.cellCount(r); ++c) row.text(list.cell(r, c));
  }
  out << '\n';
}

void printReferenceTable(std::ostream& out, const RefTable& lvref) {
  printHeader(out, "lvref",
              {"MODL", "Offset", "Size", "SCRI", "Offset", "Size", "NAME", "Offset", "Size"});
  for (const RefRow& ref : lvref.rows) {
    Row row(out);
    subrecordCells(row, ref.modl);
    subrecordCells(row, ref.scri);
    subrecordCells(row, ref.name);
  }
  out << '\n';
}

}  // namespace qs::cli
