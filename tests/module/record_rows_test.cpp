/*
 * Holds the single in-order pass over a BOOK record's body to the answers of the general subrecord
 * search. A case assembles a small file in memory, made of a header record, one book and, unless
 * the book must come last, a MISC record behind it. Three searches then run over the same bytes:
 * answerSearches as the yardstick, answerBookSearchesInOrder alone, and answerBookSearches. The
 * in-order pass may decline by returning false, and the case says whether it must, while
 * answerBookSearches has to match the yardstick either way.
 */
#include "module/record_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/module_writer.h"

namespace qs {
namespace {

using test::subrecord;
using Outcome = SubrecordSearch::Outcome;

struct Sub {
  std::string tag;
  std::string data;
};

// A book's one pass in order against the general search, on bodies that keep or break a
// book's usual order at each place. Each answer must agree wherever the pass answers.
TEST(BookSearchesInOrder, AnswerAsTheGeneralSearchOrLeaveItToIt) {
  const std::string bkdt(20, '\1');
  struct Case {
    const char* what;
    std::vector<Sub> body;
    bool inOrder;                                   // whether the one pass answers
    std::optional<uint32_t> length = std::nullopt;  // the record's length field, if not its body's
    bool atEnd = false;                             // no record follows
    int64_t cut = 0;                                // bytes taken off the file's end
  };
  // The cases pick from this list by index, so moving an entry changes what they test.
  const std::vector<Sub> usual = {{"NAME", "id"},    {"MODL", "m.nif"}, {"FNAM", "A Book"},
                                  {"BKDT", bkdt},    {"SCRI", "s"},     {"ITEX", "i.tga"},
                                  {"TEXT", "words"}, {"ENAM", "e"}};
  // NAME, BKDT and TEXT take 10 + 28 + 13 = 51 bytes, so a length field of 60 ends the record 9
  // bytes behind them and one of 50 ends it inside TEXT. A BKDT holding "abcd" takes 12 bytes, so
  // its byte at offset + 16 lies beyond it: a following record supplies that byte, the end of the
  // file does not.
  const Case cases[] = {
      {"all eight", usual, true},
      {"all eight, last in the file", usual, true, std::nullopt, true},
      {"no SCRI, ITEX, ENAM", {usual[0], usual[1], usual[2], usual[3], usual[6]}, true},
      {"no NAME", {usual[1], usual[2], usual[3], usual[6]}, true},
      {"empty SCRI", {usual[0], usual[3], {"SCRI", ""}, usual[6]}, true},
      {"tags in lower case", {{"name", "id"}, {"Bkdt", bkdt}, {"scri", "s"}}, true},
      {"no subrecords", {}, true},
      {"a lone short NAME past the record table's bound", {{"NAME", "abcd"}}, true},
      {"repeated MODL", {usual[0], usual[1], usual[1], usual[3]}, false},
      {"repeated SCRI after an empty one", {usual[0], {"SCRI", ""}, usual[4]}, false},
      {"FNAM before MODL", {usual[0], usual[2], usual[1], usual[3]}, false},
      {"TEXT before SCRI", {usual[0], usual[3], usual[6], usual[4]}, false},
      {"a tag no book has", {usual[0], {"DATA", "x"}, usual[3]}, false},
      {"empty TEXT last, at the book's bound", {usual[0], usual[3], {"TEXT", ""}}, false},
      {"record longer than its subrecords", {usual[0], usual[3], usual[6]}, false, 60},
      {"last subrecord past the record's end", {usual[0], usual[3], usual[6]}, false, 50},
      {"short BKDT last in the file", {usual[0], {"BKDT", "abcd"}}, false, std::nullopt, true},
      {"short BKDT with a record after it", {usual[0], {"BKDT", "abcd"}}, true},
      {"cut by the file's end", usual, false, std::nullopt, true, 3},
      {"cut inside a header", usual, false, std::nullopt, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    for (const Sub& sub : c.body) body += subrecord(sub.tag, sub.data);
    const std::string before = test::headerRecord();
    std::string bytes = before + test::record("BOOK", body, c.length);
    if (!c.atEnd) bytes += test::record("MISC", subrecord("NAME", "next"));
    bytes.resize(bytes.size() - static_cast<size_t>(c.cut));
    const auto p = static_cast<int64_t>(before.size());
    // The searches get what the record's length field says, which two cases set apart from the
    // size of the body.
    const int64_t L = c.length.value_or(static_cast<uint32_t>(body.size()));

    BookSearches general = bookSearches(p, L);
    answerSearches(bytes, p + kRecordHeaderSize, general);
    BookSearches fast = bookSearches(p, L);
    ASSERT_EQ(answerBookSearchesInOrder(bytes, p, L, fast), c.inOrder);
    BookSearches either;
    answerBookSearches(bytes, p, L, either);
    for (size_t i = 0; i < general.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(either[i].outcome, general[i].outcome);
      EXPECT_EQ(either[i].offset, general[i].offset);
      EXPECT_EQ(either[i].length, general[i].length);
      // Where the pass declined, nothing is asked of what it left in fast.
      if (!c.inOrder) continue;
      EXPECT_EQ(fast[i].outcome, general[i].outcome);
      EXPECT_EQ(fast[i].offset, general[i].offset);
      EXPECT_EQ(fast[i].length, general[i].length);
    }
  }
}

}  // namespace
}  // namespace qs
