// The order of each edition's user locale (1252 en-US, 1251 ru-RU, 1250 pl-PL) against what
// lstrcmpA answered under Wine in that locale: every pair of bytes, generated pairs, and a
// list of hostile names as the window's sorted lists put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "module/report_list.h"
#include "platform/ansi_order.h"
#include "platform/code_page.h"

namespace qs {
namespace {

int sign(int v) {
  return (v > 0) - (v < 0);
}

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

std::string escape(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c < 0x20 || c > 0x7E || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<std::string> linesOf(const std::string& name) {
  std::ifstream in(QS_TESTDATA_DIR "/" + name, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Edition {
  CodePage codePage;
  int number;
};
constexpr Edition kEditions[] = {
    {CodePage::Windows1250, 1250}, {CodePage::Windows1251, 1251}, {CodePage::Windows1252, 1252}};

std::string file(const char* stem, const Edition& e, const char* extension) {
  return std::string(stem) + "-" + std::to_string(e.number) + extension;
}

// Linux: ansiCompare and the weights follow the edition for a while. On Windows they follow
// the user locale, and only that edition's list can go through them.
class OrderOf {
 public:
  explicit OrderOf(CodePage codePage) {
    setAnsiOrder(codePage);
    usable_ = ansiOrder() == codePage;
  }
  ~OrderOf() { setAnsiOrder(kDefaultCodePage); }
  OrderOf(const OrderOf&) = delete;
  OrderOf& operator=(const OrderOf&) = delete;
  bool usable() const { return usable_; }

 private:
  bool usable_ = false;
};

TEST(EditionOrder, EveryPairOfBytesAsCaptured) {
  for (const Edition& e : kEditions) {
    const std::vector<std::string> rows = linesOf(file("lstrcmpa-bytes", e, ".txt"));
    ASSERT_EQ(rows.size(), 255u) << e.number;
    int failures = 0;
    for (int a = 1; a < 256; ++a) {
      ASSERT_EQ(rows[a - 1].size(), 255u) << e.number << " row " << a;
      for (int b = 1; b < 256; ++b) {
        const char x = static_cast<char>(a);
        const char y = static_cast<char>(b);
        const int expected = std::string_view("<=>").find(rows[a - 1][b - 1]) - 1;
        const int got = sign(portableAnsiCompare({&x, 1}, {&y, 1}, e.codePage));
        if (got != expected && ++failures <= 10) {
          ADD_FAILURE() << e.number << ": \\x" << std::hex << a << " vs \\x" << b << ": lstrcmpA "
                        << expected << ", portable " << got;
        }
      }
    }
    EXPECT_EQ(failures, 0) << e.number;
  }
}

struct Pair {
  std::string a;
  std::string b;
  int expected;
};

std::vector<Pair> capturedPairs(const Edition& e) {
  std::vector<Pair> pairs;
  for (const std::string& line : linesOf(file("lstrcmpa-pairs", e, ".tsv"))) {
    std::istringstream fields(line);
    std::string a, b, expected;
    std::getline(fields, a, '\t');
    std::getline(fields, b, '\t');
    std::getline(fields, expected, '\t');
    pairs.push_back({unescape(a), unescape(b), std::stoi(expected)});
  }
  return pairs;
}

std::string weightsOf(std::string_view text, std::size_t room) {
  std::string weights(room, '\0');
  const std::size_t count = primaryWeights(text, weights);
  if (count < room) weights.resize(count);
  return weights;
}

TEST(EditionOrder, CapturedPairsAndTheirWeights) {
  for (const Edition& e : kEditions) {
    const std::vector<Pair> pairs = capturedPairs(e);
    ASSERT_GT(pairs.size(), 20000u) << e.number;
    const OrderOf order(e.codePage);
    int failures = 0;
    for (const Pair& p : pairs) {
      const int forward = sign(portableAnsiCompare(p.a, p.b, e.codePage));
      const int backward = sign(portableAnsiCompare(p.b, p.a, e.codePage));
      bool fine = forward == p.expected && backward == -p.expected;
      if (order.usable()) {
        // Where the weights, whole or the 16 of a list's lead, differ, they give the order.
        for (const std::size_t room : {3 * std::max(p.a.size(), p.b.size()), std::size_t{16}}) {
          const std::string x = weightsOf(p.a, room);
          const std::string y = weightsOf(p.b, room);
          if (x != y && sign(x.compare(y)) != p.expected) fine = false;
        }
      }
      if (!fine && ++failures <= 10) {
        ADD_FAILURE() << e.number << ": \"" << escape(p.a) << "\" vs \"" << escape(p.b)
                      << "\": lstrcmpA " << p.expected << ", portable " << forward << " (reversed "
                      << backward << ")";
      }
    }
    EXPECT_EQ(failures, 0) << e.number;
  }
}

std::vector<std::string> captionsOf(const ReportList& list) {
  std::vector<std::string> captions;
  for (size_t r = 0; r < list.rowCount(); ++r) captions.emplace_back(list.caption(r));
  return captions;
}

// The names in the order given, through a sorted list read every `readEvery` rows.
std::vector<std::string> listed(const std::vector<std::string>& names, size_t readEvery) {
  ReportList list({"Name"}, true);
  for (size_t i = 0; i < names.size(); ++i) {
    list.addRow({names[i]});
    if ((i + 1) % readEvery == 0) list.caption(0);
  }
  return captionsOf(list);
}

TEST(EditionOrder, HostileNamesSortAsCaptured) {
  for (const Edition& e : kEditions) {
    std::vector<std::string> names;
    for (const std::string& line : linesOf(file("lstrcmpa-list", e, ".txt"))) {
      names.push_back(unescape(line));
    }
    std::vector<std::string> sorted;
    for (const std::string& line : linesOf(file("lstrcmpa-sorted", e, ".txt"))) {
      sorted.push_back(unescape(line));
    }
    ASSERT_GT(names.size(), 900u) << e.number;
    ASSERT_EQ(sorted.size(), names.size()) << e.number;
    std::vector<std::string> portable = names;
    std::stable_sort(portable.begin(), portable.end(), [&](const auto& a, const auto& b) {
      return portableAnsiCompare(a, b, e.codePage) < 0;
    });
    EXPECT_EQ(portable, sorted) << e.number;
    const OrderOf order(e.codePage);
    if (!order.usable()) continue;
    // All at once (by their leads), a few at a time (by whole compares) and spliced in.
    for (const size_t readEvery : {names.size(), size_t{40}, size_t{3}}) {
      EXPECT_EQ(listed(names, readEvery), sorted) << e.number << ", read every " << readEvery;
    }
  }
}

TEST(EditionOrder, AListsOrderDoesNotDependOnHowManyRowsItHolds) {
  // Their first 16 weights agree: a list of many rows orders them by what follows, as a list
  // of two does by whole compares.
  const std::string b = "aaaaaaaaaaaaaaaab";
  const std::string upperA = "aaaaaaaaaaaaaaaa\xC0";
  for (const Edition& e : kEditions) {
    const OrderOf order(e.codePage);
    if (!order.usable()) continue;
    std::vector<std::string> many;
    for (int i = 0; i < 98; ++i) many.push_back("m" + std::to_string(i));
    many.push_back(upperA);
    many.push_back(b);
    const std::vector<std::string> two = listed({upperA, b}, 2);
    const std::vector<std::string> hundred = listed(many, many.size());
    const auto place = [&](const std::string& s) {
      return std::find(hundred.begin(), hundred.end(), s) - hundred.begin();
    };
    EXPECT_EQ(two[0] == b, place(b) < place(upperA)) << e.number;
    EXPECT_EQ(two[0] == b, ansiCompare(b, upperA) < 0) << e.number;
  }
}

TEST(EditionOrder, RussianWordsInTheRussianOrder) {
  const OrderOf order(CodePage::Windows1251);
  if (!order.usable()) GTEST_SKIP() << "the user locale is not ru-RU";
  // "Аист Вода Борщ cat dog Рыба Ибис egg Сон", in code page 1251.
  const std::vector<std::string> words = {"\xC0\xE8\xF1\xF2",
                                          "\xC2\xEE\xE4\xE0",
                                          "\xC1\xEE\xF0\xF9",
                                          "cat",
                                          "dog",
                                          "\xD0\xFB\xE1\xE0",
                                          "\xC8\xE1\xE8\xF1",
                                          "egg",
                                          "\xD1\xEE\xED"};
  const std::vector<std::string> expected = {"cat",
                                             "dog",
                                             "egg",
                                             "\xC0\xE8\xF1\xF2",
                                             "\xC1\xEE\xF0\xF9",
                                             "\xC2\xEE\xE4\xE0",
                                             "\xC8\xE1\xE8\xF1",
                                             "\xD0\xFB\xE1\xE0",
                                             "\xD1\xEE\xED"};
  EXPECT_EQ(listed(words, words.size()), expected);
}

}  // namespace
}  // namespace qs
