// The one escaper of qspatch's output against the plain rule, byte by byte, at every position
// of texts long enough to be passed over eight bytes at a time; and every verb's lines through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "cli/escape.h"
#include "run_qspatch.h"
#include "support/module_writer.h"

namespace qs {
namespace {

// The code point's length when a well-formed UTF-8 character from U+00A0 on starts at `at`,
// by decoding it; else 0.
size_t utf8At(const std::string& bytes, size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead >= 0xF8 || at + length > bytes.size()) return 0;
  uint32_t point = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    point = point << 6 | (next & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[length] || point < 0xA0 || point > 0x10FFFF) return 0;
  if (point >= 0xD800 && point <= 0xDFFF) return 0;
  return length;
}

std::string plainRule(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (const size_t length = utf8At(bytes, i)) {
      out += bytes.substr(i, length);
      i += length - 1;
    } else if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// The bytes a line was made from.
std::string unescaped(std::string_view line) {
  std::string bytes;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      EXPECT_EQ(line.substr(i + 1, 1), "x") << line;
      bytes += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += line[i];
    }
  }
  return bytes;
}

TEST(Escape, EveryByteAtEveryPlaceOfALongTextAsTheRuleSays) {
  // A lone byte, and the byte before each continuation of UTF-8's edges.
  const std::string tails[] = {"",         "\x80",         "\xBF",         "\x9F",         "\xA0",
                               "\x80\x80", "\xBF\xBF\xBF", "\x8F\xBF\xBF", "\x90\x80\x80", "\x7F"};
  for (int byte = 0; byte < 256; ++byte) {
    for (const std::string& tail : tails) {
      for (size_t at : {0u, 5u, 7u, 8u, 13u, 21u}) {
        std::string text(24, 'a');
        text[at] = static_cast<char>(byte);
        text.replace(at + 1, std::min(tail.size(), text.size() - at - 1), tail);
        text.resize(24);
        ASSERT_EQ(cli::escaped(text), plainRule(text))
            << "byte " << byte << " at " << at << " before " << cli::escaped(tail);
      }
    }
  }
  EXPECT_EQ(cli::escaped(""), "");
  EXPECT_EQ(cli::escaped("m\\a\t\xE9"), "m\\x5Ca\\x09\\xE9");
  // Cyrillic in UTF-8 stays; a C1 control, an overlong slash and a surrogate do not.
  EXPECT_EQ(cli::escaped("\xD0\x9A\xD0\xBD.esp"), "\xD0\x9A\xD0\xBD.esp");
  EXPECT_EQ(cli::escaped("\xC2\x9B"
                         "2J\xC0\xAF\xED\xA0\x80"),
            "\\xC2\\x9B2J\\xC0\\xAF\\xED\\xA0\\x80");
}

// A path that holds what an escape looks like, a backslash and a byte outside ASCII reads back
// from every verb's line as itself, never as another path.
TEST(Escape, EveryVerbWritesAPathSoThatItReadsBackAsItself) {
  test::MemoryMachine machine;
  const std::string path = test::inFolder("/d", "a\\x41\\b\xE9\t.esp");
  machine.files.put("/QSScripts.dat",
                    test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_octavo", ""}}));
  machine.files.put(path, test::headerRecord() + test::bookRecord(test::Book()));
  const std::string shown = cli::escaped(path);
  EXPECT_EQ(unescaped(shown), path);
  EXPECT_NE(unescaped("/d/a\\x41"), "/d/a\\x41");

  const test::QspatchRun scan = machine.run({"scan", "--books", path});
  ASSERT_GE(scan.lines().size(), 2u) << scan.err;
  EXPECT_EQ(scan.lines()[0], "Yes\t" + shown);
  EXPECT_EQ(scan.lines()[1], "gains\t" + shown + "\tbook_id\tm\\x5CText_Octavo_01.nif\tqs_octavo");
  const test::QspatchRun patch = machine.run({"patch", path});
  EXPECT_EQ(patch.lines()[0], "patched\t" + shown) << patch.err;
  const test::QspatchRun restore = machine.run({"restore", path});
  EXPECT_EQ(restore.lines()[0], "restored\t" + shown) << restore.err;
  const test::QspatchRun index = machine.run({"index", path});
  EXPECT_NE(index.out.find("\tm\\x5CText_Octavo_01.nif\\x00\t"), std::string::npos) << index.out;
  const test::QspatchRun missing = machine.run({"scan", path + "x"});
  EXPECT_NE(missing.err.find("cannot open " + shown + "x"), std::string::npos) << missing.err;
  const test::QspatchRun unknown = machine.run({"sc\\x41n"});
  EXPECT_NE(unknown.err.find("unknown command 'sc\\x5Cx41n'"), std::string::npos) << unknown.err;
}

TEST(Escape, TheHelpSaysHowABackslashIsWritten) {
  const test::QspatchRun help = test::runQspatch({"--help"}, test::MemoryMachine().services());
  EXPECT_NE(help.out.find("a backslash is \\x5C"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace qs
