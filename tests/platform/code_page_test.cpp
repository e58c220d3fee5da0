/*
 * Takes iconv as the reference for three Windows code pages: all 256 bytes of each go through
 * unicodeOf and through the C library, and the UTF-16 units must agree. Bytes that iconv refuses
 * follow a separate rule in the same loop. Whole strings are then converted to UTF-8, and the last
 * test looks pages up by name and by number, where near misses must give nothing.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

namespace qs {
namespace {

struct Page {
  CodePage codePage;
  const char* iconvName;
};

constexpr Page kPages[] = {
    {CodePage::Windows1250, "CP1250"},
    {CodePage::Windows1251, "CP1251"},
    {CodePage::Windows1252, "CP1252"},
};

// One byte through the C library's converter: the UTF-16 unit, or nothing when it refuses.
std::optional<char16_t> iconvUnit(const char* from, unsigned char byte) {
  // The target comes first, the source second. Naming the byte order keeps iconv from putting a
  // byte order mark before the unit.
  const iconv_t converter = iconv_open("UTF-16LE", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no " << from;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(byte)};
  // Room for two units, so that a second one would show in outLeft instead of failing for lack of
  // space.
  unsigned char out[4] = {};
  char* inAt = in;
  char* outAt = reinterpret_cast<char*>(out);
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) {
    EXPECT_EQ(errno, EILSEQ) << from << " byte " << int{byte};
    return std::nullopt;
  }
  EXPECT_EQ(outLeft, 2U) << from << " byte " << int{byte} << " gave more than one unit";
  // The low byte comes first: the euro sign arrives as AC 20 and becomes 0x20AC.
  return static_cast<char16_t>(out[0] | (out[1] << 8));
}

TEST(CodePage, EveryByteAsIconvConvertsIt) {
  for (const Page& page : kPages) {
    int undefined = 0;
    // An int, because an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
      const auto byte = static_cast<unsigned char>(code);
      const char16_t ours = unicodeOf(static_cast<char>(byte), page.codePage);
      if (const std::optional<char16_t> theirs = iconvUnit(page.iconvName, byte)) {
        EXPECT_EQ(int{ours}, int{*theirs}) << page.iconvName << " byte " << code;
      } else {
        // A code the page leaves open stands for the control character of its number.
        ++undefined;
        EXPECT_GE(code, 0x80) << page.iconvName;
        EXPECT_LT(code, 0xA0) << page.iconvName;
        EXPECT_EQ(int{ours}, code) << page.iconvName << " byte " << code;
      }
    }
    // Windows-1252 leaves five codes open, the most of the three pages. The bound also keeps a
    // converter that refuses far more from passing as a page with gaps.
    EXPECT_LE(undefined, 5) << page.iconvName;
  }
}

TEST(CodePage, TextToUtf8) {
  struct Case {
    CodePage codePage;
    // A view made from a bare literal ends at its first zero byte, so the row with a zero inside
    // gives its length, 3.
    std::string_view bytes;
    std::string_view utf8;
  };
  // The byte CA is U+041A in 1251, hence D0 9A, but U+00CA in 1252, hence C3 8A.
  const Case cases[] = {
      // "Книга" and "ё" in 1251, "Łódź" in 1250, "Café €" in 1252.
      {CodePage::Windows1251, "\xCA\xED\xE8\xE3\xE0 \xB8",
       "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0 \xD1\x91"},
      {CodePage::Windows1250, "\xA3\xF3\x64\x9F", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
      {CodePage::Windows1252, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
      // The same bytes read in another page are other letters.
      {CodePage::Windows1252, "\xCA\xED", "\xC3\x8A\xC3\xAD"},
      // Zero bytes and ASCII pass as they are.
      {CodePage::Windows1251, std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
      {CodePage::Windows1251, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8Of(c.bytes, c.codePage), c.utf8) << encodingName(c.codePage);
    EXPECT_EQ(hostFileName(c.bytes, c.codePage), c.utf8) << encodingName(c.codePage);
  }
}

TEST(CodePage, Names) {
  for (const CodePage codePage :
       {CodePage::Windows1250, CodePage::Windows1251, CodePage::Windows1252}) {
    EXPECT_EQ(codePageNamed(encodingName(codePage)), codePage);
  }
  EXPECT_EQ(codePageNamed("win1251"), CodePage::Windows1251);
  EXPECT_EQ(codePageOfAcp("1250"), CodePage::Windows1250);
  EXPECT_EQ(codePageOfAcp("1251"), CodePage::Windows1251);
  EXPECT_EQ(codePageOfAcp("1252"), CodePage::Windows1252);
  // The whole text must be a known number: a trailing space or a prefix is refused, and so are
  // real code pages outside the three.
  for (const std::string_view other : {"", "932", "65001", "1251 ", "cp1251"}) {
    EXPECT_EQ(codePageOfAcp(other), std::nullopt) << other;
  }
  // The two lookups do not share spellings: "1251" is good for codePageOfAcp and refused here.
  for (const std::string_view other : {"", "utf8", "1251", "cp1251", "windows-1251"}) {
    EXPECT_EQ(codePageNamed(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace qs
