#pragma once
// Builds module and data-file bytes in code, so a test shows every byte that matters.
// Length fields are computed unless given by hand (to test lengths that lie).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::test {

// Four little-endian bytes.
std::string le32(uint32_t value);
// text followed by a terminating zero, as the game stores names and models.
std::string z(std::string_view text);

// tag, length (data size unless given), data.
std::string subrecord(std::string_view tag, std::string_view data,
                      std::optional<uint32_t> lengthField = std::nullopt);
// tag, length (size of `body` unless given), 8 flag bytes, body.
std::string record(std::string_view tag, std::string_view body,
                   std::optional<uint32_t> lengthField = std::nullopt,
                   std::string_view flags = std::string_view("\0\0\0\0\0\0\0\0", 8));

// A small module header record (TES3 with HEDR).
std::string headerRecord(std::string_view author = "test");

struct Book {
  std::string id = "book_id";
  std::string model = "m\\Text_Octavo_01.nif";
  std::string name = "A Book";
  std::optional<std::string> script;  // absent: no SCRI
  std::string text = "Text of the book.";
  // BKDT: weight, value, scroll flag, skill, enchantment (20 bytes).
  bool scroll = false;
};
// A BOOK record with NAME, MODL, FNAM, BKDT, [SCRI], TEXT, zero-terminated strings.
std::string bookRecord(const Book& book);

// The window tests' modules: a plugin of `books` and one MISC record; a book of a model the
// shipped table has, with or without a script of its own; `count` books without one.
std::string pluginOf(const std::vector<Book>& books);
Book tableBook(std::string id, bool scripted);
std::string unscriptedBooks(int count);

// A reference file: 40-byte leading block, then MODL/SCRI/NAME per entry.
struct RefEntry {
  std::string model;
  std::string script;
  std::string id;  // empty: NAME of data length 0
};
std::string leadingBlock();
std::string referenceFile(const std::vector<RefEntry>& entries);

}  // namespace qs::test
