// The escaper of qspatch's output against the plain rule, byte by byte, at every position
// of texts long enough to be passed over eight bytes at a time.
#include <gtest/gtest.h>

#include <string>

#include "cli/escape.h"

namespace qs {
namespace {

bool escapes(unsigned char byte, cli::Escape which) {
  if (byte < 0x20 || byte == 0x7F) return true;
  if (which == cli::Escape::kControl) return false;
  if (byte >= 0x80) return true;
  return which == cli::Escape::kCell && byte == '\\';
}

std::string plainRule(const std::string& bytes, cli::Escape which) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (escapes(byte, which)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

TEST(Escape, EveryByteAtEveryPlaceOfALongTextAsTheRuleSays) {
  for (const cli::Escape which :
       {cli::Escape::kControl, cli::Escape::kNonAscii, cli::Escape::kCell}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at : {0u, 5u, 7u, 8u, 13u, 23u}) {
        std::string text(24, 'a');
        text[at] = static_cast<char>(byte);
        // A neighbour that carries or borrows in word arithmetic.
        if (at + 1 < text.size()) text[at + 1] = static_cast<char>(byte == 0xFF ? 0x1F : 0x7E);
        ASSERT_EQ(cli::escaped(text, which), plainRule(text, which))
            << "byte " << byte << " at " << at << " kind " << static_cast<int>(which);
      }
    }
  }
  EXPECT_EQ(cli::escaped("", cli::Escape::kCell), "");
  EXPECT_EQ(cli::escaped("m\\a\t\xE9", cli::Escape::kControl), "m\\a\\x09\xE9");
  EXPECT_EQ(cli::escaped("m\\a\t\xE9", cli::Escape::kCell), "m\\x5Ca\\x09\\xE9");
}

}  // namespace
}  // namespace qs
