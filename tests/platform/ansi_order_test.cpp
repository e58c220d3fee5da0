#include "platform/ansi_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qs {
namespace {

int sign(int v) {
  return (v > 0) - (v < 0);
}

struct Pair {
  std::string a;
  std::string b;
  int expected;
  int line;
};

// The captured file writes bytes outside printable ASCII, and the backslash, as \xNN.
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
  for (unsigned char c : text) {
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

std::vector<Pair> loadCapturedPairs() {
  std::ifstream in(QS_TESTDATA_DIR "/lstrcmpa-pairs.tsv", std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " QS_TESTDATA_DIR "/lstrcmpa-pairs.tsv";
  std::vector<Pair> pairs;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1 || line.empty()) continue;  // a heading, then the pairs
    std::istringstream fields(line);
    std::string a, b, expected;
    std::getline(fields, a, '\t');
    std::getline(fields, b, '\t');
    std::getline(fields, expected, '\t');
    pairs.push_back({unescape(a), unescape(b), std::stoi(expected), number});
  }
  return pairs;
}

TEST(AnsiOrder, GivesTheCapturedAnswerForEveryPair) {
  const std::vector<Pair> pairs = loadCapturedPairs();
  ASSERT_EQ(pairs.size(), 3000u) << "lstrcmpa-pairs.tsv not found or cut short";
  int failures = 0;
  for (const Pair& p : pairs) {
    const int forward = sign(ansiCompare(p.a, p.b));
    const int backward = sign(ansiCompare(p.b, p.a));
    if (forward != p.expected || backward != -p.expected) {
      ++failures;
      ADD_FAILURE() << "line " << p.line << ": \"" << escape(p.a) << "\" vs \"" << escape(p.b)
                    << "\": expected " << p.expected << ", got " << forward << " (reversed "
                    << backward << ")";
    }
  }
  EXPECT_EQ(failures, 0);
}

struct Case {
  std::string_view a;
  std::string_view b;
  int expected;
};

TEST(AnsiOrder, NamedRulesOfWordSort) {
  const Case cases[] = {
      {"AAA", "aab", -1},  // case is left for later: letters first
      {"Aab", "aB", -1},
      {"aaa", "AAA", -1},  // on a full tie lower case comes first
      {"abc", "abc", 0},
      {"{", "a", -1},  // symbols, then digits, then letters
      {"~", "0", -1},
      {"9", "a", -1},
      {"e", "\xE9", -1},  // an accented letter sorts with its base letter
      {"\xE9", "f", -1},
      {"\xC9Z", "ea", 1},  // ... and its accent only breaks a tie
      {"/m", "-o", -1},    // hyphen and apostrophe wait until everything else is equal
      {"a", "a-", -1},
      {"'o", "-o", -1},
      {"coop", "co-op", -1},
      {"co-op", "cop", -1},
      {"Scroll of Gonar's Goad", "Scroll of\xAD Gonar's Goad", 0},  // soft hyphen is ignored
      {"", "", 0},
      {"", "\xAD", 0},
      {"", "-", -1},
      {"", "a", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(ansiCompare(c.a, c.b)), c.expected) << escape(c.a) << " vs " << escape(c.b);
    EXPECT_EQ(sign(ansiCompare(c.b, c.a)), -c.expected) << escape(c.b) << " vs " << escape(c.a);
  }
}

// Answers of the real lstrcmpA on the bytes outside letters, digits and common punctuation.
TEST(AnsiOrder, RarerBytesAsTheRealFunctionOrdersThem) {
  const Case cases[] = {
      {"mn", "m\x01n", -1},  // control bytes are specials, below the apostrophe
      {"\x01m", "m\x01", 1},
      {"\x7F", "'", -1},
      {"\x01", "\x02", -1},
      {"\x1Fm", "-m", -1},
      {" n", "\xA0m", -1},  // the no-break space and the line breaks are blanks after space
      {"\xA0n", "\x09m", -1},
      {"\x09n", "\x0Am", -1},
      {"\x0D", "!", -1},
      {"^", "\x88", 0},
      {"~", "\xA1", -1},
      {"\xB1", "\xAB", -1},
      {"\xB0", "\xB5", -1},
      {"\x89", "\x81", -1},  // the unused bytes: one weight after the symbols, then told apart
      {"\x81", "0", -1},
      {"\x81\xF3", "\x8Do", -1},
      {"\x8Fn", "\x90m", 1},
      {"0\xFF", "\xBC", -1},  // fractions are digits between 0 and 1
      {"\xBE", "1", -1},
      {"\xBC\xBC", "\xBD", -1},
      {"1\xF3", "\xB9o", 1},  // superscripts differ from their digit by case, not by mark
      {"1O", "\xB9o", -1},
      {"\xAA", "A", 1},  // the ordinals come before the acute accent
      {"\xAA", "\xE1", -1},
      {"\xE3", "\xE5", -1},  // ring after tilde
      {"\xC5", "\xE4", 1},
      {"\xFE", "th", 0},  // thorn is t and h
      {"\xDE", "TH", 0},
      {"\xDE", "Th", 1},
      {"tzzz", "\x99", -1},  // the trade mark sign between t and u
      {"\x99", "u", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(ansiCompare(c.a, c.b)), c.expected) << escape(c.a) << " vs " << escape(c.b);
    EXPECT_EQ(sign(ansiCompare(c.b, c.a)), -c.expected) << escape(c.b) << " vs " << escape(c.a);
  }
}

TEST(AnsiOrder, ZeroByteEndsTheText) {
  using namespace std::string_view_literals;
  EXPECT_EQ(ansiCompare("abc\0x"sv, "abc"), 0);
  EXPECT_EQ(ansiCompare("abc\0x"sv, "abc\0a"sv), 0);
  EXPECT_EQ(ansiCompare("\0z"sv, ""), 0);
  EXPECT_LT(ansiCompare("ab\0z"sv, "abc"), 0);
  EXPECT_GT(ansiCompare("abc", "ab\0z"sv), 0);
}

// Every byte must land somewhere consistent: a sorted list of texts made of all 255 of them
// must come out in an order that every later compare agrees with.
TEST(AnsiOrder, SortingAgreesWithEveryCompare) {
  std::vector<std::string> texts;
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    texts.push_back(std::string(1, c));
    texts.push_back(std::string("a") + c + "b");
    texts.push_back(std::string(1, c) + "-" + c);
    texts.push_back(std::string("E") + c);
  }
  for (const Pair& p : loadCapturedPairs()) {
    if (texts.size() >= 2000) break;
    texts.push_back(p.a);
  }
  std::sort(texts.begin(), texts.end(),
            [](const std::string& x, const std::string& y) { return ansiCompare(x, y) < 0; });
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(ansiCompare(texts[i], texts[i]), 0) << escape(texts[i]);
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const int r = ansiCompare(texts[i], texts[j]);
      ASSERT_LE(r, 0) << escape(texts[i]) << " sorted before " << escape(texts[j]);
      ASSERT_EQ(sign(ansiCompare(texts[j], texts[i])), -sign(r))
          << escape(texts[i]) << " vs " << escape(texts[j]);
    }
  }
}

std::string weightsOf(std::string_view text, std::size_t room) {
  std::string weights(room, '\0');
  const std::size_t count = primaryWeights(text, weights);
  if (count < room) weights.resize(count);
  return weights;
}

// What a sort by weights relies on: where the weights differ, whole or only their first n
// zero-padded, their byte order is the order of the texts, `expected`.
void expectWeightsAgree(const std::string& a, const std::string& b, int expected,
                        const std::string& where) {
  const std::string wholeA = weightsOf(a, 3 * a.size());
  const std::string wholeB = weightsOf(b, 3 * b.size());
  if (wholeA != wholeB) {
    EXPECT_EQ(sign(wholeA.compare(wholeB)), expected)
        << where << ": \"" << escape(a) << "\" vs \"" << escape(b) << "\"";
  }
  for (const std::size_t room : {std::size_t{1}, std::size_t{4}, std::size_t{16}}) {
    std::string leadA(room, '\0');
    std::string leadB(room, '\0');
    primaryWeights(a, leadA);
    primaryWeights(b, leadB);
    if (leadA != leadB) {
      EXPECT_EQ(sign(leadA.compare(leadB)), expected)
          << where << ", first " << room << ": \"" << escape(a) << "\" vs \"" << escape(b) << "\"";
    }
  }
}

// ansiCompare is the judge: the portable order here, on Windows the system's lstrcmpA.
void expectWeightsAgree(const std::string& a, const std::string& b, const std::string& where) {
  expectWeightsAgree(a, b, sign(ansiCompare(a, b)), where);
}

TEST(AnsiOrder, PrimaryWeightsOrderTheCapturedPairs) {
  const std::vector<Pair> pairs = loadCapturedPairs();
  ASSERT_EQ(pairs.size(), 3000u);
  int decidedByWeights = 0;
  for (const Pair& p : pairs) {
    expectWeightsAgree(p.a, p.b, p.expected, "line " + std::to_string(p.line));
    decidedByWeights += weightsOf(p.a, 3 * p.a.size()) != weightsOf(p.b, 3 * p.b.size());
  }
  // The file holds ties of every other level too; both kinds must be there.
  EXPECT_GT(decidedByWeights, 1500);
  EXPECT_LT(decidedByWeights, 3000);
}

TEST(AnsiOrder, PrimaryWeightsOrderRandomTexts) {
  // Few letters in both cases, accented and expanding ones, specials, ignored bytes and
  // zeros, so that many pairs tie on some level.
  const std::string alphabet = std::string("aAbB eE\xE9\xC9\xE6\xDF'--\xAD\x01") + '\0' + "09.\xBD";
  std::mt19937 engine(2024);
  const auto text = [&] {
    std::string t;
    const std::size_t length = engine() % 24;
    for (std::size_t i = 0; i < length; ++i) t += alphabet[engine() % alphabet.size()];
    return t;
  };
  for (int i = 0; i < 100000; ++i) {
    std::string a = text();
    std::string b = engine() % 3 == 0 ? a + text() : text();
    if (engine() % 4 == 0) b = a.substr(0, engine() % (a.size() + 1)) + text();
    expectWeightsAgree(a, b, "pair " + std::to_string(i));
    if (HasFailure()) return;
  }
}

// Every byte in every place that matters to the weights: alone, between letters, before and
// after a word's hyphen or apostrophe, as a text's prefix, and past the 16 leading weights.
TEST(AnsiOrder, PrimaryWeightsOrderEveryByte) {
  std::vector<std::string> texts;
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& t : {c, "a" + c + "b", c + "-" + c, "co" + c + "op", c + "'s", "E" + c,
                                 c + "E", "Scroll of Fir" + c + "e", "Chapter 4" + c}) {
      texts.push_back(t);
    }
  }
  for (const char* word : {"coop", "co-op", "co'op", "cop", "co-", "-coop", "'coop", "co--op",
                           "co-'op", "co'-op", "Co-op", "CO-OP", "c-o-o-p"}) {
    texts.emplace_back(word);
  }
  const std::size_t fixed = texts.size();
  std::mt19937 engine(1252);
  for (int i = 0; i < 1500; ++i) {
    std::string t;
    for (std::size_t n = engine() % 22; n > 0; --n) t += static_cast<char>(1 + engine() % 255);
    texts.push_back(t);
    // A prefix of it, and the same with one byte changed, so that the leads tie in part.
    const std::string prefix = t.substr(0, engine() % (t.size() + 1));
    texts.push_back(prefix);
    texts.push_back(prefix + static_cast<char>(1 + engine() % 255) + t.substr(prefix.size()));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The fixed texts against each other; each generated one against its neighbours and a
    // few fixed ones.
    const std::size_t from = i < fixed ? i + 1 : i - std::min<std::size_t>(i - fixed, 3);
    const std::size_t to = i < fixed ? fixed : i;
    for (std::size_t j = from; j < to; ++j) expectWeightsAgree(texts[i], texts[j], "every byte");
    if (i >= fixed) {
      for (int k = 0; k < 8; ++k) {
        expectWeightsAgree(texts[i], texts[engine() % fixed], "every byte, with a fixed one");
      }
    }
    if (HasFailure()) return;
  }
}

TEST(AnsiOrder, PrimaryWeightsCountEveryElementAndWriteWhatFits) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view text;
    std::size_t count;
  } cases[] = {
      {"", 0},         {"abc", 3},      {"a-b'c", 3},  // specials carry no primary weight
      {"\xAD\x01", 0}, {"\xE6\xFE", 4}, {"\xBD", 1},   // ligatures expand, fractions do not
      {"ab\0cd"sv, 2}, {"Scroll", 6},
  };
  for (const auto& c : cases) {
    std::string room(2, '\x7F');
    EXPECT_EQ(primaryWeights(c.text, room), c.count) << escape(c.text);
    for (std::size_t i = 0; i < std::min<std::size_t>(c.count, 2); ++i) {
      EXPECT_NE(room[i], '\0') << escape(c.text);
    }
    for (std::size_t i = c.count; i < 2; ++i) EXPECT_EQ(room[i], '\x7F') << escape(c.text);
  }
  // Case and accents share their letter's weight.
  EXPECT_EQ(weightsOf("Ab\xE9", 3), weightsOf("aBe", 3));
}

}  // namespace
}  // namespace qs
