/*
 * Checks how one named section of an ini text is turned into a list of its lines. The text reader
 * and the file reader are first held to the same captured answers, stored as an .out file beside
 * each .ini file; a table of small texts then covers the edge cases of the text reader alone. The
 * last tests cover what only the file reader meets: a missing file, a folder in its place and a
 * name written in another case.
 */
#include "platform/settings_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wine_prefix.h"

namespace qs {
namespace {

using Lines = std::vector<std::string>;

// The captured answers write bytes outside printable ASCII, and the backslash, as \xNN.
std::string decodeCaptured(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // The bound makes sure that both hex digits are there: an escape ending the line has i + 3 on
    // its last character. A backslash that starts no such escape is copied as it stands.
    if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16)));
      // Together with the loop's own step this passes all four characters of the escape.
      i += 3;
    } else {
      out.push_back(line[i]);
    }
  }
  return out;
}

// A final newline adds no empty line, while an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b". An empty file gives no lines, which stands for an empty section.
Lines capturedLines(const std::string& path) {
  const std::string text = test::readFile(path);
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(decodeCaptured(std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

TEST(SettingsSection, GivesWhatTheWindowsReaderGaveForEveryCapturedFile) {
  const std::filesystem::path folder = QS_TESTDATA_DIR "/ini";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<std::filesystem::path> inis;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".ini") inis.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting makes the runs and their traces repeatable.
  std::sort(inis.begin(), inis.end());
  // Without this check an empty folder would let the loop below pass without testing anything.
  ASSERT_FALSE(inis.empty()) << "no captured settings files in " << folder;

  for (const auto& ini : inis) {
    SCOPED_TRACE(ini.filename().string());
    std::filesystem::path out = ini;
    out.replace_extension(".out");
    const Lines expected = capturedLines(out.string());
    EXPECT_EQ(readSettingsSection(test::readFile(ini.string()), "Game Files"), expected);
    EXPECT_EQ(readSettingsFileSection(ini.string(), "Game Files"), expected);
  }
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct SectionCase {
  const char* name;
  std::string_view text;
  std::string_view section;
  Lines expected;
};

class SettingsSectionCases : public testing::TestWithParam<SectionCase> {};

TEST_P(SettingsSectionCases, ReadsTheSection) {
  EXPECT_EQ(readSettingsSection(GetParam().text, GetParam().section), GetParam().expected);
}

// Blanks go at both ends of a line and around its first equals sign only: " k \t= = v = " splits
// into "k" and "= v =" and comes back as "k== v =". A section that is empty and one that is not
// there both give an empty list.
INSTANTIATE_TEST_SUITE_P(
    Edges, SettingsSectionCases,
    testing::Values(
        SectionCase{"BlanksInsideTheBrackets", "[ Game Files\t]\r\nA=1\r\n", "Game Files", {"A=1"}},
        SectionCase{"AskedInAnotherCase", "[Game Files]\r\nA=1\r\n", "GAME files", {"A=1"}},
        SectionCase{"OnlyBlanksAroundTheFirstEquals", "[s]\r\n k \t= = v = \r\n", "s", {"k== v ="}},
        SectionCase{"Utf8MarkBeforeTheFirstSection", "\xEF\xBB\xBF[s]\r\nA=1\r\n", "s", {"A=1"}},
        SectionCase{"BlankLinesLeftOut", "[s]\r\n\r\n \t \r\nA=1\r\n\r\n", "s", {"A=1"}},
        SectionCase{"SectionAtTheVeryEnd", "[a]\r\nx=1\r\n[s]", "s", {}},
        SectionCase{"NameIsNotAPrefix", "[Game Files 2]\r\nA=1\r\n", "Game Files", {}},
        SectionCase{"NoText", "", "s", {}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(SettingsFileSection, MissingOrUnreadableFileHasNoSection) {
  test::TempDir dir;
  EXPECT_TRUE(readSettingsFileSection(dir.file("Morrowind.ini"), "Game Files").empty());
  // A folder of that name is no settings file.
  std::filesystem::create_directory(dir.file("Folder.ini"));
  EXPECT_TRUE(readSettingsFileSection(dir.file("Folder.ini"), "Game Files").empty());
}

TEST(SettingsFileSection, ReadsTheGamesFileWrittenInAnotherCase) {
  test::TempDir dir;
  test::writeFileAt(dir.path() / "Games" / "morrowind.INI", test::kMorrowindIni);
  // The lines come back in file order, and a second equals sign stays part of the value, as in
  // GameFile3.
  const Lines expected = {"GameFile0=Morrowind.esm",     "GameFile1=Tribunal.esm",
                          "GameFile2=Better Bodies.esp", "GameFile3=Key=Value Mod.esp",
                          "GameFile4=Bloodmoon.ESM",     "GameFile5=Quillspin Books.ESP"};
#ifdef _WIN32
  const std::string asWritten = dir.file("Games\\Morrowind.ini");
#else
  // Both the folder and the file name differ in case from what is on disk, so each part of the
  // path has to be matched without case.
  const std::string asWritten = dir.file("GAMES/Morrowind.ini");
#endif
  EXPECT_EQ(readSettingsFileSection(asWritten, "Game Files"), expected);
}

}  // namespace
}  // namespace qs
