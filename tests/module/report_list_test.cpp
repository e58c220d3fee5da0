// ReportList's order: rows by their first cell in ansiCompare order, equal keys in the
// order they came, whether the list is read once at the end or after every row.
#include "module/report_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/ansi_order.h"

namespace qs {
namespace {

std::vector<std::string> captionsOf(const ReportList& list) {
  std::vector<std::string> captions;
  for (size_t r = 0; r < list.rowCount(); ++r) {
    captions.emplace_back(list.caption(r));
    captions.back() += "#" + std::string(list.cell(r, 1));  // arrival number
  }
  return captions;
}

// Rows from `texts` added one by one, with their leads made by the list or by the caller,
// must come out as a stable sort by ansiCompare, however often the list is read between.
void expectStableSortOrder(const std::vector<std::string>& texts) {
  std::vector<std::string> numbers;
  for (size_t i = 0; i < texts.size(); ++i) numbers.push_back(std::to_string(i));

  std::vector<size_t> expected(texts.size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(),
                   [&](size_t a, size_t b) { return ansiCompare(texts[a], texts[b]) < 0; });
  std::vector<std::string> wanted;
  for (const size_t i : expected) wanted.push_back(texts[i] + "#" + numbers[i]);

  // Read after every row, every 7, 37 and 150 rows, and only at the end: rows few or many
  // beside those in place, sorted whole or by their leads first.
  for (const bool leadGiven : {false, true}) {
    for (const size_t readEvery : {size_t{1}, size_t{7}, size_t{37}, size_t{150}, texts.size()}) {
      ReportList list({"Name", "n"}, true);
      for (size_t i = 0; i < texts.size(); ++i) {
        const std::string_view cells[] = {texts[i], numbers[i]};
        if (leadGiven) {
          list.addRow(cells, ReportList::sortLeadOf(texts[i]));
        } else {
          list.addRow(cells);
        }
        if ((i + 1) % readEvery == 0) {
          ASSERT_EQ(list.rowCount(), i + 1);
          // The rows added since the last read wait to be put in order, and only those.
          ASSERT_EQ(list.rowsOutOfOrder(), readEvery);
          list.caption(0);
          ASSERT_EQ(list.rowsOutOfOrder(), 0u);
        }
      }
      EXPECT_EQ(captionsOf(list), wanted)
          << "read every " << readEvery << (leadGiven ? ", leads given" : "");
    }
  }
}

TEST(ReportList, SortedListsMatchAStableSortHoweverOftenTheyAreRead) {
  std::mt19937 engine(7);
  // A zero byte ends a key's text, so "apple" and "apple\0tail" are equal keys.
  const std::string keys[] = {
      "apple", "Apple", "b", "", "a-b", "ab", "Zed", std::string("apple\0tail", 10), "\xE9t\xE9"};
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    texts.emplace_back(keys[engine() % std::size(keys)]);
    if (engine() % 4 == 0) texts.back() += std::to_string(engine() % 10);
  }
  expectStableSortOrder(texts);
}

TEST(ReportList, KeysAlikeBeyondTheirLeadsAreSortedByTheirWholeText) {
  // Sixteen primary weights tie; what follows them, or only case, accents and hyphens, decides.
  std::mt19937 engine(11);
  const std::string start[] = {"The Lusty Argoni", "the lusty-argoni", "THE LUSTY ARGONI",
                               "The Lusty \xC1rgoni"};
  const std::string tails[] = {"",        "an Maid",           "an maid",
                               "an-Maid", "AN MAID",           "\xE1n Maid",
                               "a",       "an Maid, Volume 2", std::string("an\0Maid", 7)};
  std::vector<std::string> texts;
  for (int i = 0; i < 500; ++i) {
    texts.push_back(start[engine() % std::size(start)] + tails[engine() % std::size(tails)]);
  }
  expectStableSortOrder(texts);
}

TEST(ReportList, UnsortedListsKeepTheOrderRowsCameIn) {
  ReportList list({"Plugin/Save", "Needs Patched"}, false);
  list.addRow({"b", "Yes"});
  list.addRow({"a", "No"});
  list.addRow({});
  ASSERT_EQ(list.rowCount(), 3u);
  EXPECT_EQ(list.rowsOutOfOrder(), 0u);
  EXPECT_EQ(list.caption(0), "b");
  EXPECT_EQ(list.cell(1, 1), "No");
  EXPECT_EQ(list.cellCount(2), 0u);
  EXPECT_EQ(list.cell(2, 5), "");
  const uint64_t before = list.revision();
  list.clear();
  EXPECT_EQ(list.rowCount(), 0u);
  EXPECT_GT(list.revision(), before);
}

}  // namespace
}  // namespace qs
