/*
 * Writes the indexed tables to a stream as tab-separated text. Each print function puts a
 * BlockWriter over the stream, prints the bracketed name and the captions, then opens one Row per
 * table row. Cells go straight into the writer's buffer and a Row ends its line when it is
 * destroyed, so the writer must outlive its rows. The last text reaches the stream when the writer
 * goes out of scope.
 */
#include "cli/table_print.h"

#include <charconv>
#include <string>
#include <vector>

#include "cli/escape.h"

namespace qs::cli {

namespace {

// The tables of a large module run to hundreds of MB; a stream insertion per cell (or per
// byte) would cost more than the index itself, so lines are gathered and written in blocks.
class BlockWriter {
 public:
  // The size is tested only at the end of a line, so the buffer can run past kBlock by part of a
  // line; the extra quarter (64 KiB on 256 KiB) takes that without reallocating.
  explicit BlockWriter(std::ostream& out) : out_(out) { buffer_.reserve(kBlock + kBlock / 4); }
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  std::string& buffer() { return buffer_; }
  void endLine() {
    buffer_ += '\n';
    if (buffer_.size() >= kBlock) flush();
  }
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

 private:
  static constexpr size_t kBlock = 256 * 1024;
  std::ostream& out_;
  std::string buffer_;
};

// One line under construction: the destructor adds the line end, so each Row needs its own scope,
// and a Row given no cells still prints an empty line.
class Row {
 public:
  explicit Row(BlockWriter& writer) : writer_(writer), out_(writer.buffer()) {}
  ~Row() { writer_.endLine(); }
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  Row& text(std::string_view cell) {
    separate();
    appendEscaped(out_, cell);
    return *this;
  }
  Row& number(int64_t value) {
    separate();
    // The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<size_t>(end - digits));
    return *this;
  }

 private:
  void separate() {
    // An empty cell still gets its tab, which keeps later cells under their captions.
    if (!first_) out_ += '\t';
    first_ = false;
  }
  BlockWriter& writer_;
  std::string& out_;
  bool first_ = true;
};

void printHeader(BlockWriter& writer, std::string_view name,
                 const std::vector<std::string>& captions) {
  writer.buffer().append("[").append(name).append("]");
  writer.endLine();
  Row row(writer);
  for (const auto& caption : captions) row.text(caption);
}

void subrecordCells(Row& row, const SubrecordCell& cell) {
  row.text(cell.data).number(cell.offset).number(cell.size);
}

}  // namespace

void printSourceTable(std::ostream& out, const ModuleIndex& index) {
  BlockWriter writer(out);
  printHeader(writer, "lvsource", {"ID", "Name", "Offset", "Size", "Type", "Model"});
  for (const SourceRow& source : index.lvsource) {
    Row row(writer);
    if (source.filled >= 1) row.text(source.id);
    if (source.complete()) {
      // The last caption, Model, has no value here; the empty cell leaves a trailing tab so that
      // complete rows have six cells.
      row.text(source.name).number(source.offset).number(source.size).text(source.type).text("");
    }
  }
  writer.endLine();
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
  BlockWriter writer(out);
  printHeader(writer, "lvdata", captions);
  for (const BookRow& book : index.lvdata) {
    Row row(writer);
    if (book.filled >= 3) row.text("BOOK").number(book.offset).text("16");
    // Filled counts cells: three for BOOK, then three per field, so field 0 needs 6 and field 1
    // needs 9. A row with 7 prints BOOK and field 0, then stops.
    for (int f = 0; f < kBookFieldCount && book.filled >= 3 * (f + 2); ++f) {
      subrecordCells(row, index.field(book, static_cast<size_t>(f)));
    }
    if (book.filled >= 30)
      row.number(book.totalSizeOffset())
          .number(index.totalSize(book))
          .number(index.matchSize(book));
    if (book.filled >= 31) row.number(book.bkScroll);
  }
  writer.endLine();
}

void printReportList(std::ostream& out, std::string_view name, const ReportList& list) {
  BlockWriter writer(out);
  printHeader(writer, name, list.captions());
  for (size_t r = 0; r < list.rowCount(); ++r) {
    Row row(writer);
    for (size_t c = 0; c < list.cellCount(r); ++c) row.text(list.cell(r, c));
  }
  writer.endLine();
}

void printReferenceTable(std::ostream& out, const RefTable& lvref) {
  BlockWriter writer(out);
  printHeader(writer, "lvref",
              {"MODL", "Offset", "Size", "SCRI", "Offset", "Size", "NAME", "Offset", "Size"});
  for (const RefRow& ref : lvref.rows) {
    Row row(writer);
    subrecordCells(row, ref.modl);
    subrecordCells(row, ref.scri);
    subrecordCells(row, ref.name);
  }
  writer.endLine();
}

}  // namespace qs::cli
