/*
 * Module bytes are built from the inside out: le32 and z encode values, subrecord and record put a
 * tag and length before finished data, and the builders below join those pieces. The inner bytes
 * must be complete first, because the length is taken from their size.
 */
#include "support/module_writer.h"

namespace qs::test {

std::string le32(uint32_t value) {
  std::string bytes(4, '\0');
  // Shifting gives the same order on any machine: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

std::string z(std::string_view text) {
  return std::string(text) + '\0';
}

std::string subrecord(std::string_view tag, std::string_view data,
                      std::optional<uint32_t> lengthField) {
  std::string bytes(tag);
  bytes += le32(lengthField.value_or(static_cast<uint32_t>(data.size())));
  bytes += data;
  return bytes;
}

std::string record(std::string_view tag, std::string_view body, std::optional<uint32_t> lengthField,
                   std::string_view flags) {
  std::string bytes(tag);
  bytes += le32(lengthField.value_or(static_cast<uint32_t>(body.size())));
  bytes += flags;
  bytes += body;
  return bytes;
}

std::string headerRecord(std::string_view author) {
  std::string hedr = le32(0x3FA66666);  // version 1.3
  hedr += le32(0);
  std::string name(author);
  // Fixed width: a shorter name is filled with zeros and a longer one cut, so HEDR stays 4 + 4 +
  // 32 + 256 + 4 = 300 bytes.
  name.resize(32, '\0');
  hedr += name;
  hedr += std::string(256, '\0');
  hedr += le32(1);
  return record("TES3", subrecord("HEDR", hedr));
}

std::string bookRecord(const Book& book) {
  std::string bkdt = le32(1) + le32(10) + le32(book.scroll ? 1 : 0) + le32(0xFFFFFFFF) + le32(0);
  std::string body = subrecord("NAME", z(book.id)) + subrecord("MODL", z(book.model)) +
                     subrecord("FNAM", z(book.name)) + subrecord("BKDT", bkdt);
  if (book.script) body += subrecord("SCRI", z(*book.script));
  // TEXT goes in as it is, with no zero added.
  body += subrecord("TEXT", book.text);
  return record("BOOK", body);
}

std::string leadingBlock() {
  // 8 + 16 bytes for MAST and 8 + 8 for DATA make 40; a name of another length would change that.
  return subrecord("MAST", z("Quillspin_1.esm")) + subrecord("DATA", std::string(8, '\0'));
}

std::string referenceFile(const std::vector<RefEntry>& entries) {
  std::string bytes = leadingBlock();
  for (const RefEntry& entry : entries) {
    bytes += subrecord("MODL", z(entry.model));
    bytes += subrecord("SCRI", z(entry.script));
    // z of an empty ID would write one zero byte, not the data length 0 that an entry for every ID
    // has.
    bytes += subrecord("NAME", entry.id.empty() ? std::string() : z(entry.id));
  }
  return bytes;
}

std::string pluginOf(const std::vector<Book>& books) {
  std::string bytes = headerRecord();
  for (const Book& book : books) bytes += bookRecord(book);
  return bytes + record("MISC", subrecord("NAME", z("misc_item")));
}

Book tableBook(std::string id, bool scripted) {
  Book b;
  b.id = std::move(id);
  b.model = "m\\Text_Octavo_01.nif";
  if (scripted) b.script = "already_scripted";
  return b;
}

std::string unscriptedBooks(int count) {
  std::vector<Book> books;
  for (int i = 0; i < count; ++i) books.push_back(tableBook("bk_" + std::to_string(i), false));
  return pluginOf(books);
}

}  // namespace qs::test
