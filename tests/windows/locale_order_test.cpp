// The window's sorted lists against the real lstrcmpA in the user locale this run was started
// in (QS_EXPECT_LOCALE, the locale's number in hex; QS_EXPECT_ORDER, the code page of its
// proven table or "none"): with a table the lists' leads come from it, without one only
// lstrcmpA orders, and either way a list comes out as lstrcmpA sorts it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "module/report_list.h"
#include "platform/ansi_order.h"

namespace qs {
namespace {

// An unset variable reads as an empty string, so callers can't tell it from one set to nothing.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// Turns each \xHH of a test data line into the one byte it stands for: for "a\xE9b" the digits at
// i + 2 give 0xE9, and i += 3 with the loop's own step lands on "b". A backslash without an x and
// two more characters after it is copied as it stands.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Adds the names one by one and reads the list after every readEvery rows, then returns the
// captions in row order. With 3, reads fall after rows 3, 6 and so on, so later rows join a list
// that was already read. readEvery must not be 0 when there are names, as it is a divisor.
std::vector<std::string> listed(const std::vector<std::string>& names, size_t readEvery) {
  ReportList list({"Name"}, true);
  for (size_t i = 0; i < names.size(); ++i) {
    list.addRow({names[i]});
    if ((i + 1) % readEvery == 0) list.caption(0);
  }
  std::vector<std::string> captions;
  for (size_t r = 0; r < list.rowCount(); ++r) captions.emplace_back(list.caption(r));
  return captions;
}

// The reference order. The sort is stable, so names that lstrcmpA calls equal keep their input
// order, and a list matches only if it does the same.
std::vector<std::string> byLstrcmpA(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpA(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// "none", an unset variable and any other text all mean that no table is expected.
std::optional<CodePage> expectedOrder() {
  const std::string order = environment("QS_EXPECT_ORDER");
  if (order == "1250") return CodePage::Windows1250;
  if (order == "1251") return CodePage::Windows1251;
  if (order == "1252") return CodePage::Windows1252;
  return std::nullopt;
}

TEST(LocaleOrder, TheLocaleAndItsTableAreTheExpectedOnes) {
  const std::string locale = environment("QS_EXPECT_LOCALE");
  ASSERT_FALSE(locale.empty()) << "started without QS_EXPECT_LOCALE";
  // Base 16, so "0409" is compared as 1033.
  EXPECT_EQ(GetUserDefaultLCID(), std::stoul(locale, nullptr, 16));
  EXPECT_EQ(ansiOrder(), expectedOrder());
}

TEST(LocaleOrder, SortedListsComeOutAsLstrcmpASortsThem) {
  // "Аист Вода Борщ cat dog Рыба Ибис egg Сон" in Windows-1251, and the hostile names of the
  // locale's code page.
  std::vector<std::string> names = {"\xC0\xE8\xF1\xF2",
                                    "\xC2\xEE\xE4\xE0",
                                    "\xC1\xEE\xF0\xF9",
                                    "cat",
                                    "dog",
                                    "\xD0\xFB\xE1\xE0",
                                    "\xC8\xE1\xE8\xF1",
                                    "egg",
                                    "\xD1\xEE\xED"};
  EXPECT_EQ(listed(names, names.size()), byLstrcmpA(names));
  const UINT acp = GetACP();
  // Any code page other than 1250 and 1251 falls back to the names of 1252.
  const std::string page = acp == 1250 || acp == 1251 ? std::to_string(acp) : "1252";
  std::ifstream in(QS_TESTDATA_DIR "/lstrcmpa-list-" + page + ".txt", std::ios::binary);
  ASSERT_TRUE(in) << page;
  names.clear();
  for (std::string line; std::getline(in, line);) names.push_back(unescape(line));
  // Keeps a cut-off data file from passing on a handful of names.
  ASSERT_GT(names.size(), 900u);
  const std::vector<std::string> expected = byLstrcmpA(names);
  for (const size_t readEvery : {names.size(), size_t{40}, size_t{3}}) {
    EXPECT_EQ(listed(names, readEvery), expected) << "read every " << readEvery;
  }
}

TEST(LocaleOrder, AListsOrderDoesNotDependOnHowManyRowsItHolds) {
  // Their first 16 weights agree in every table.
  for (const std::string& tail : {std::string("\xC0"), std::string("\xE0"), std::string("B")}) {
    const std::string b = "aaaaaaaaaaaaaaaab";
    const std::string other = "aaaaaaaaaaaaaaaa" + tail;
    std::vector<std::string> many;
    for (int i = 0; i < 98; ++i) many.push_back("m" + std::to_string(i));
    // With the 98 fillers these two make a list of 100 rows, to set against the list of two below.
    many.push_back(other);
    many.push_back(b);
    const std::vector<std::string> hundred = listed(many, many.size());
    const auto place = [&](const std::string& s) {
      return std::find(hundred.begin(), hundred.end(), s) - hundred.begin();
    };
    const bool bFirst = lstrcmpA(b.c_str(), other.c_str()) < 0;
    EXPECT_EQ(listed({other, b}, 2)[0] == b, bFirst);
    EXPECT_EQ(place(b) < place(other), bFirst);
    EXPECT_EQ(hundred, byLstrcmpA(many));
  }
}

TEST(LocaleOrder, TheTableAgreesWithLstrcmpAOnEveryPairOfBytes) {
  const std::optional<CodePage> order = ansiOrder();
  if (!order) GTEST_SKIP() << "no proven table for this locale";
  int disagreements = 0;
  // Starts at 1 because a zero byte would end the string and leave it empty.
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; ++b) {
      const char x[2] = {static_cast<char>(a), 0};
      const char y[2] = {static_cast<char>(b), 0};
      const int real = lstrcmpA(x, y);
      const int portable = portableAnsiCompare(x, y, *order);
      char wx = 0;
      char wy = 0;
      // The weights are checked only where both bytes have one. Equal weights prove nothing either
      // way, since the full comparison may still separate the two; differing ones must order as
      // lstrcmpA does, compared as unsigned so that weights from 0x80 up don't turn negative.
      const bool weighed = primaryWeights(x, {&wx, 1}) != 0 && primaryWeights(y, {&wy, 1}) != 0;
      const bool weightsFit =
          !weighed || wx == wy ||
          (static_cast<unsigned char>(wx) < static_cast<unsigned char>(wy)) == (real < 0);
      // Only the signs are compared, as the two functions may return different magnitudes.
      if (((real > 0) - (real < 0)) != ((portable > 0) - (portable < 0)) || !weightsFit) {
        // Every disagreement is counted, but only the first ten are printed, out of up to 65025
        // pairs.
        if (++disagreements <= 10) ADD_FAILURE() << std::hex << a << " vs " << b;
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace qs
