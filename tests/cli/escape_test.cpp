// The one escaper of qspatch's output against the plain rule, byte by byte, at every position
// of texts long enough to be passed over eight bytes at a time; and every verb's lines through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "cli/escape.h"
#include "run_qspatch.h"
#include "support/module_writer.h"

namespace qs {
namespace {

bool isHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// "\x" and two hex digits at `at`.
bool escapeAt(std::string_view text, size_t at) {
  return at + 3 < text.size() && text[at] == '\\' && text[at + 1] == 'x' && isHex(text[at + 2]) &&
         isHex(text[at + 3]);
}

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
    } else if (byte < 0x20 || byte >= 0x7F || escapeAt(bytes, i)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// The bytes a line was made from, by the reading rule: \xHH is the byte HH, any other
// backslash is itself.
std::string unescaped(std::string_view line) {
  std::string bytes;
  for (size_t i = 0; i < line.size(); ++i) {
    if (escapeAt(line, i)) {
      bytes += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += line[i];
    }
  }
  return bytes;
}

TEST(Escape, EveryByteAtEveryPlaceOfALongTextAsTheRuleSays) {
  // A lone byte, the bytes after it at UTF-8's edges, and what makes a backslash an escape.
  const std::string tails[] = {"",
                               "\x80",
                               "\xBF",
                               "\x9F",
                               "\xA0",
                               "\x80\x80",
                               "\xBF\xBF\xBF",
                               "\x8F\xBF\xBF",
                               "\x90\x80\x80",
                               "\x7F",
                               "x41",
                               "xAf",
                               "xg1",
                               "x4"};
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
  EXPECT_EQ(cli::escaped("m\\a\t\xE9"), "m\\a\\x09\\xE9");
  // Cyrillic in UTF-8 stays; a C1 control, an overlong slash and a surrogate do not.
  EXPECT_EQ(cli::escaped("\xD0\x9A\xD0\xBD.esp"), "\xD0\x9A\xD0\xBD.esp");
  EXPECT_EQ(cli::escaped("\xC2\x9B"
                         "2J\xC0\xAF\xED\xA0\x80"),
            "\\xC2\\x9B2J\\xC0\\xAF\\xED\\xA0\\x80");
}

// A Windows path keeps its backslashes; one that would read as an escape is escaped itself, and
// every text reads back as itself.
TEST(Escape, ABackslashIsEscapedOnlyWhereItWouldReadAsAnEscape) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"C:\\Games\\Morrowind\\Data Files\\x.esp", "C:\\Games\\Morrowind\\Data Files\\x.esp"},
      {"a\\x41.esp", "a\\x5Cx41.esp"},
      {"a\\\\x41", "a\\\\x5Cx41"},  // two backslashes, then what looks like an escape
      {"a\\\t", "a\\\\x09"},        // a backslash before an escaped control byte
      {"a\\\xE9", "a\\\\xE9"},      // and before an escaped byte outside UTF-8
      {"\\xff\\xG1\\x4\\", "\\x5Cxff\\xG1\\x4\\"},
      {"\\x5C", "\\x5Cx5C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(cli::escaped(c.bytes), c.shown);
    EXPECT_EQ(unescaped(c.shown), c.bytes);
  }
  // Any text reads back: random ones of backslashes, x, hex digits, controls and UTF-8 bytes.
  const std::string alphabet = "\\\\xX0aFg\t\xE9\xD0\x9A";
  uint32_t seed = 1;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int k = 0; k < 8; ++k) {
      seed = seed * 1664525 + 1013904223;
      text += alphabet[(seed >> 16) % alphabet.size()];
    }
    ASSERT_EQ(unescaped(cli::escaped(text)), text) << cli::escaped(text);
  }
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
  EXPECT_EQ(shown, test::inFolder("/d", "a\\x5Cx41\\b\\xE9\\x09.esp"));
  EXPECT_EQ(unescaped(shown), path);

  const test::QspatchRun scan = machine.run({"scan", "--books", path});
  ASSERT_GE(scan.lines().size(), 2u) << scan.err;
  EXPECT_EQ(scan.lines()[0], "Yes\t" + shown);
  EXPECT_EQ(scan.lines()[1], "gains\t" + shown + "\tbook_id\tm\\Text_Octavo_01.nif\tqs_octavo");
  const test::QspatchRun patch = machine.run({"patch", path});
  EXPECT_EQ(patch.lines()[0], "patched\t" + shown) << patch.err;
  const test::QspatchRun restore = machine.run({"restore", path});
  EXPECT_EQ(restore.lines()[0], "restored\t" + shown) << restore.err;
  const test::QspatchRun index = machine.run({"index", path});
  EXPECT_NE(index.out.find("\tm\\Text_Octavo_01.nif\\x00\t"), std::string::npos) << index.out;
  const test::QspatchRun missing = machine.run({"scan", path + "x"});
  EXPECT_NE(missing.err.find("cannot open " + shown + "x"), std::string::npos) << missing.err;
  const test::QspatchRun unknown = machine.run({"sc\\x41n"});
  EXPECT_NE(unknown.err.find("unknown command 'sc\\x5Cx41n'"), std::string::npos) << unknown.err;
}

TEST(Escape, TheHelpSaysHowToReadALineBack) {
  const test::QspatchRun help = test::runQspatch({"--help"}, test::MemoryMachine().services());
  EXPECT_NE(help.out.find("\\xHH is the byte HH and any other\nbackslash is itself"),
            std::string::npos)
      << help.out;
}

}  // namespace
}  // namespace qs
