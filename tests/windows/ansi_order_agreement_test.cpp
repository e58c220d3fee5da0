// The portable order against the real lstrcmpA, far beyond the captured pairs: pairs of single
// bytes and many generated texts.

#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "platform/ansi_order.h"

namespace qs {
namespace {

int sign(int value) {
  return (value > 0) - (value < 0);
}

std::string escape(std::string_view text) {
  std::string out;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '\\') {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Reports the first few disagreements only, and how many there were.
class Agreement {
 public:
  void check(const std::string& a, const std::string& b) {
    const int real = sign(lstrcmpA(a.c_str(), b.c_str()));
    const int portable = sign(portableAnsiCompare(a, b, CodePage::Windows1252));
    if (real == portable) return;
    if (++disagreements_ <= 20) {
      ADD_FAILURE() << "\"" << escape(a) << "\" vs \"" << escape(b) << "\": lstrcmpA " << real
                    << ", portable " << portable;
    }
  }
  ~Agreement() { EXPECT_EQ(disagreements_, 0) << "pairs on which the two orders differ"; }

 private:
  int disagreements_ = 0;
};

// Every byte but the zero that ends the text.
std::string allBytes() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(AnsiOrderAgreement, EveryPairOfSingleBytes) {
  Agreement agreement;
  for (const char x : allBytes()) {
    for (const char y : allBytes()) agreement.check(std::string(1, x), std::string(1, y));
  }
}

TEST(AnsiOrderAgreement, GeneratedTexts) {
  const std::string alphabet = allBytes();
  std::mt19937 random(20240601);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 6);
  const auto text = [&] {
    std::string t;
    for (int n = length(random); n > 0; --n) t.push_back(alphabet[pick(random)]);
    return t;
  };
  // Small alphabets too, of the characters word sort treats apart (case, marks, the hyphen
  // and apostrophe it skips at first), where ties and the later levels decide.
  // Also control bytes (specials below the apostrophe), superscripts (told apart by case),
  // fractions, thorn and the trade mark sign, ring and tilde, the unused bytes.
  const std::string tights[] = {
      "aAeE\xE9\xC9\xEB -'.1",
      "aA\xAA\xE1\xE3\xE5\xC5 -\x01\x7F\t",
      "1\xB9\xBC\xBD\xBE"
      "2\xB2\xE9"
      "e\x1F'",
      "tT\xFE\xDE\x99hHu\x02-",
      "^\x88\x81\x8D\x8F\x90\x9D\xE9"
      "eE\x03",
      "oO\xBA\xF3\x9C\xA0 \t\r\n\x85\x95",
  };
  const auto tightText = [&](const std::string& tight) {
    std::uniform_int_distribution<size_t> pickTight(0, tight.size() - 1);
    std::string t;
    for (int n = length(random); n > 0; --n) t.push_back(tight[pickTight(random)]);
    return t;
  };
  Agreement agreement;
  for (int i = 0; i < 100000; ++i) {
    const std::string a = text();
    // Half of the pairs share a start.
    agreement.check(a, i % 2 == 0 ? text() : a.substr(0, a.size() / 2) + text());
    const std::string& tight = tights[i % std::size(tights)];
    const std::string c = tightText(tight);
    agreement.check(c,
                    i % 2 == 0 ? tightText(tight) : c.substr(0, c.size() / 2) + tightText(tight));
  }
}

}  // namespace
}  // namespace qs
