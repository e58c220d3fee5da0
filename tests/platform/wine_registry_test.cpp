/*
 * Follows the game's folder and the code page from the text of a Wine registry to what a caller
 * gets. The pieces are tried first on fixed input: reading a value out of registry text, turning a
 * Windows path into a host path, and choosing the prefix. WineRegistry then joins the reading and
 * the path mapping over a prefix in a temporary folder, whose system.reg the tests write. Several
 * tests rewrite that file under one WineRegistry object, so each query has to see the file as it
 * is at that moment. The last test goes through systemRegistry() and the WINEPREFIX variable,
 * which it puts back afterwards.
 */
#include "platform/wine_registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/wine_prefix.h"

namespace qs {
namespace {

// Names are given decoded, with single backslashes, while the registry text below holds them
// doubled.
constexpr std::string_view kGameKey = "Software\\Bethesda Softworks\\Morrowind";
// The registry text below spells it "installed path", so finding it there also needs a match
// without case.
constexpr std::string_view kPath = "Installed Path";

// Keys as Wine writes them: escaped names, a time after the key, metadata lines, values of
// several types, a hex value continued over lines.
constexpr std::string_view kSystemReg =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
    "#time=1da0b8a5d1c2e00\n"
    "\"Binary\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18,19\n"
    "\"Expanded\"=str(2):\"%ProgramFiles%\\\\Morrowind\"\n"
    "\"installed path\"=\"C:\\\\Program Files\\\\Bethesda Softworks\\\\Morrowind\\\\\"\n"
    "\"Language\"=dword:00000009\n"
    "\"Quoted \\\"name\\\"\"=\"say \\\"hi\\\"\"\n"
    "\"Accents\"=\"Caf\\xe9 \\x4e2d\\xd83d\\xde00!\"\n"
    "\"Lone\"=\"\\xd83dx\"\n"
    "\"Broken\"=\"no end\n"
    "@=\"default\"\n"
    "\n"
    "[Software\\\\Bethesda Softworks\\\\Morrowind\\\\Sub] 1700000000\n"
    "\"Sub\"=\"below\"\n"
    "[Software\\\\Other]\r\n"
    "\"Other\"=\"CR LF line\"\r\n";

// The values looked up stand after the hex value's continued line and around the unclosed "Broken"
// one, so neither may upset the reading of the lines that follow it.
TEST(RegistryText, ReadsTextValuesAsWineWritesThem) {
  struct Case {
    std::string_view key;
    std::string_view value;
    std::string_view text;
  };
  // Escapes are UTF-16 units and the result is UTF-8. \xe9 becomes C3 A9 and \x4e2d becomes E4 B8
  // AD; the pair \xd83d\xde00 is the one character U+1F600, F0 9F 98 80. In "Lone" the first half
  // of a pair is followed by a plain x, so it becomes the replacement character, EF BF BD. The
  // empty value name asks for the key's default, written as @.
  const Case cases[] = {
      {kGameKey, kPath, "C:\\Program Files\\Bethesda Softworks\\Morrowind\\"},
      {"SOFTWARE\\bethesda softworks\\MORROWIND", "INSTALLED PATH",
       "C:\\Program Files\\Bethesda Softworks\\Morrowind\\"},
      {kGameKey, "Quoted \"name\"", "say \"hi\""},
      {kGameKey, "Accents", "Caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80!"},
      {kGameKey, "Lone", "\xEF\xBF\xBDx"},
      {kGameKey, "", "default"},
      // A value missing from the key reads as empty text, and so does one of a sub-key.
      {kGameKey, "Absent", ""},
      {kGameKey, "Sub", ""},
      {"Software\\Bethesda Softworks\\Morrowind\\Sub", "Sub", "below"},
      {"Software\\Other", "Other", "CR LF line"},
  };
  for (const Case& c : cases) {
    // Comparing with a filled optional keeps empty text apart from nullopt: for "Absent" the key
    // must be found and its value be "".
    EXPECT_EQ(readRegistryText(kSystemReg, c.key, c.value), std::optional<std::string>(c.text))
        << c.key << " / " << c.value;
  }
}

TEST(RegistryText, MissingKeyIsNothing) {
  // This name is only the beginning of longer key names and has no header of its own, so it does
  // not exist as a key.
  EXPECT_EQ(readRegistryText(kSystemReg, "Software\\Bethesda Softworks", kPath), std::nullopt);
  EXPECT_EQ(
      readRegistryText(kSystemReg, "Software\\Wow6432Node\\Bethesda Softworks\\Morrowind", kPath),
      std::nullopt);
  EXPECT_EQ(readRegistryText("", kGameKey, kPath), std::nullopt);
  // A header without its closing bracket opens no key, so the value under it belongs to none.
  EXPECT_EQ(readRegistryText("garbage\n[unclosed\n\"x\"=\"y\"\n", "unclosed", "x"), std::nullopt);
}

// Key names are matched as decoded, however they are escaped, among keys that differ early.
TEST(RegistryText, KeyNamesAreMatchedAsDecoded) {
  // \x64 is "d", so the third header names Morrowind although its text begins like the first,
  // Morrowin. The second ends in a backslash and is a key of its own. \x5d and \] both stand for a
  // bracket within the name, which must not close the header: cut there, the "bracket" key would
  // not be found under "Software\a]b".
  constexpr std::string_view reg =
      "[Software\\\\Bethesda Softworks\\\\Morrowin] 1\n\"v\"=\"short\"\n"
      "[Software\\\\Bethesda Softworks\\\\Morrowind\\\\] 1\n\"v\"=\"longer\"\n"
      "[Software\\\\Bethesda Softworks\\\\Morrowin\\x64] 1\n\"v\"=\"escaped d\"\n"
      "[Software\\\\Caf\\xe9\\x5d] 1\n\"v\"=\"accent\"\n"
      "[Software\\\\a\\]b] 1\n\"v\"=\"bracket\"\n"
      "[Software\\\\tab\\t] 1\n\"v\"=\"tab\"\n";
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"Software\\Bethesda Softworks\\Morrowind", "escaped d"},
      {"software\\bethesda softworks\\morrowin", "short"},
      {"Software\\Bethesda Softworks\\Morrowind\\", "longer"},
      {"Software\\Caf\xC3\xA9]", "accent"},
      {"Software\\a]b", "bracket"},
      {"Software\\tab\t", "tab"},
      {"Software\\Bethesda Softworks", std::nullopt},
      {"Software\\a", std::nullopt},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(readRegistryText(reg, key, "v"), text) << key;
}

TEST(RegistryText, ValueThatIsNotTextIsAnError) {
  // Expandable text is text, read as it stands.
  EXPECT_EQ(readRegistryText(kSystemReg, kGameKey, "Expanded"), "%ProgramFiles%\\Morrowind");
  // These values exist, so they must throw rather than read as the empty text of an absent value:
  // a number, a run of bytes, and a string without its closing quote.
  for (const std::string_view name : {"Language", "Binary", "Broken"}) {
    EXPECT_THROW(readRegistryText(kSystemReg, kGameKey, name), RegistryError) << name;
  }
}

TEST(HostPath, FollowsThePrefixDriveLinks) {
  test::TempDir dir;
  const test::WinePrefix prefix(dir.path() / "pfx");
  // The target need not exist: the expected path is the link's text with the rest of the Windows
  // path after it.
  std::filesystem::create_symlink("/media/games", prefix.path() / "dosdevices" / "d:");
  const std::string drive = prefix.driveC().string();
  const std::string p = prefix.path().string();
  struct Case {
    std::string_view windows;
    std::string host;
  };
  // The drive letter is taken without case, and a backslash at the end stays as a slash. "C:" and
  // "C:Morrowind" count from the drive's root, as if a backslash followed the colon. The rows for
  // Z: expect a single slash where the drive's root is itself "/". A path without a drive only has
  // its backslashes turned and stays relative.
  const Case cases[] = {
      {"C:\\Program Files\\Morrowind", drive + "/Program Files/Morrowind"},
      {"c:\\Games\\Morrowind\\", drive + "/Games/Morrowind/"},
      {"C:\\", drive + "/"},
      {"C:", drive + "/"},
      {"C:Morrowind", drive + "/Morrowind"},
      {"D:\\Morrowind", "/media/games/Morrowind"},
      {"Z:\\home\\player\\Morrowind", "/home/player/Morrowind"},
      {"Z:\\", "/"},
      // A drive without a link names the place its link would be.
      {"E:\\Morrowind", p + "/dosdevices/e:/Morrowind"},
      {"Morrowind\\Data Files", "Morrowind/Data Files"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hostPathOf(p, c.windows), c.host) << c.windows;
  }
}

// There is no dosdevices folder here. C: then falls back to drive_c, unlike the unlinked E: above,
// which keeps the place of its link.
TEST(HostPath, PrefixWithoutLinksStillHasItsDriveC) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "drive_c");
  EXPECT_EQ(hostPathOf(dir.path().string(), "C:\\Morrowind"), dir.file("drive_c") + "/Morrowind");
}

// The folders are made from the last choice to the first, so each new one has to win over those
// already there.
TEST(WinePrefixSearch, TakesWineprefixThenHomeWineThenSteamPlay) {
  test::TempDir dir;
  const std::string home = dir.path().string();
  // The test makes no such folder: a prefix that is named outright is taken as it stands.
  EXPECT_EQ(findWinePrefix("/elsewhere/pfx", home.c_str()), "/elsewhere/pfx");
  EXPECT_EQ(findWinePrefix(nullptr, home.c_str()), std::nullopt);
  // An empty WINEPREFIX counts as unset, and without a home folder there is nowhere left to look.
  EXPECT_EQ(findWinePrefix("", nullptr), std::nullopt);

  const std::string steam = home + "/.local/share/Steam/steamapps/compatdata/22320/pfx";
  std::filesystem::create_directories(steam);
  EXPECT_EQ(findWinePrefix("", home.c_str()), steam);
  // Another game's Steam Play prefix is not the game's.
  std::filesystem::create_directories(home + "/.steam/steam/steamapps/compatdata/22330/pfx");
  EXPECT_EQ(findWinePrefix(nullptr, home.c_str()), steam);

  // The Steam Play prefix still exists, so this shows which of the two comes first.
  std::filesystem::create_directories(home + "/.wine");
  EXPECT_EQ(findWinePrefix(nullptr, home.c_str()), home + "/.wine");
  EXPECT_EQ(findWinePrefix("/elsewhere/pfx", home.c_str()), "/elsewhere/pfx");
}

// Gives each test a new prefix. `dir` must be declared before `prefix`, which is built from its
// path, and it also outlives it.
class WineRegistryPrefix : public testing::Test {
 protected:
  test::TempDir dir;
  test::WinePrefix prefix{dir.path() / "pfx"};
};

TEST_F(WineRegistryPrefix, InstallFolderIsTheHostFolderFoundWithoutCase) {
  // The folder on disk and the text in the registry differ in case, and the answer must carry the
  // spelling on disk. Its final slash comes from the backslash that ends the registry's text.
  const auto game = prefix.installGame("Program Files (x86)/Bethesda Softworks/Morrowind");
  prefix.writeSystemReg(test::WinePrefix::gameKey(
      "C:\\\\PROGRAM FILES (X86)\\\\Bethesda Softworks\\\\morrowind\\\\"));
  EXPECT_EQ(WineRegistry(prefix.path().string()).installedPath(), game.string() + "/");
}

TEST_F(WineRegistryPrefix, ReadsTheKeyThatTheThirtyTwoBitViewSees) {
  const std::string plain =
      "[Software\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
      "\"Installed Path\"=\"C:\\\\Plain\"\n";
  struct Case {
    std::string keys;
    std::string arch;
    std::optional<std::string> expected;
  };
  const std::string driveC = prefix.driveC().string();
  // "Plain" and "Wow" name the key an answer came from. The test makes neither folder, so the
  // names come back as the registry spells them.
  const Case cases[] = {
      {plain + test::WinePrefix::gameKey("C:\\\\Wow"), "win64", driveC + "/Wow"},
      // A 64-bit prefix's plain key is the 64-bit view: the 32-bit game's reader misses it.
      {plain, "win64", std::nullopt},
      // A 32-bit prefix has no Wow6432Node: its plain key is the one.
      {plain + test::WinePrefix::gameKey("C:\\\\Wow"), "win32", driveC + "/Plain"},
      // No arch line: take what there is, the 32-bit place first.
      {plain, "", driveC + "/Plain"},
  };
  // One object serves all the cases: an answer kept from the first would fail the second.
  WineRegistry registry(prefix.path().string());
  for (const Case& c : cases) {
    prefix.writeSystemReg(c.keys, c.arch);
    EXPECT_EQ(registry.installedPath(), c.expected) << c.arch << "\n" << c.keys;
  }
}

// The outcomes stay apart: nullopt for no key, empty text for a key without the value, and an
// error for a value or a registry that cannot be read as text.
TEST_F(WineRegistryPrefix, KeyValueAndTypeFailuresAsTheCallersExpect) {
  WineRegistry registry(prefix.path().string());
  // No system.reg: the key does not exist.
  EXPECT_EQ(registry.installedPath(), std::nullopt);

  prefix.writeSystemReg("");
  EXPECT_EQ(registry.installedPath(), std::nullopt);

  prefix.writeSystemReg(
      "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
      "\"Version\"=\"1.6.1820\"\n");
  EXPECT_EQ(registry.installedPath(), std::string());

  prefix.writeSystemReg(
      "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
      "\"Installed Path\"=dword:00000001\n");
  EXPECT_THROW(registry.installedPath(), RegistryError);

  // A registry that is there but cannot be read is an error, not a missing key.
  std::filesystem::remove(prefix.path() / "system.reg");
  // A folder in the file's place fails to be read even for root, whom permission bits would not
  // stop.
  std::filesystem::create_directory(prefix.path() / "system.reg");
  EXPECT_THROW(registry.installedPath(), RegistryError);
}

// Unlike installedPath(), this never throws in the cases below: whatever keeps the code page from
// being read as text gives nullopt.
TEST_F(WineRegistryPrefix, CodePageIsThePrefixAcpWhereItIsText) {
  WineRegistry registry(prefix.path().string());
  EXPECT_EQ(registry.ansiCodePage(), std::nullopt);  // no system.reg
  struct Case {
    std::string keys;
    std::optional<std::string> expected;
  };
  // An empty text gives nullopt too, so a caller never gets "" for a code page. The dword 4e3 is
  // 1251 in decimal, yet it does not count, because the value has to be text. In the last case the
  // ACP stands one key too high.
  const Case cases[] = {
      {test::WinePrefix::codePageKey("1251"), "1251"},
      {test::WinePrefix::gameKey("C:\\\\Games") + test::WinePrefix::codePageKey("1250"), "1250"},
      {"[system\\\\currentcontrolset\\\\control\\\\nls\\\\codepage]\n\"acp\"=\"1252\"\n", "1252"},
      {test::WinePrefix::codePageKey(""), std::nullopt},
      {test::WinePrefix::gameKey("C:\\\\Games"), std::nullopt},
      // Not text, or not a value of that key: the default code page stands.
      {"[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage]\n\"ACP\"=dword:000004e3\n",
       std::nullopt},
      {"[System\\\\CurrentControlSet\\\\Control\\\\Nls]\n\"ACP\"=\"1251\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    prefix.writeSystemReg(c.keys);
    EXPECT_EQ(registry.ansiCodePage(), c.expected) << c.keys;
  }
  // An unreadable registry gives no code page rather than an error.
  std::filesystem::remove(prefix.path() / "system.reg");
  std::filesystem::create_directory(prefix.path() / "system.reg");
  // The same folder in the file's place makes installedPath() throw.
  EXPECT_EQ(registry.ansiCodePage(), std::nullopt);
}

TEST_F(WineRegistryPrefix, SystemRegistryReadsThePrefixThatWineprefixNames) {
  const auto game = prefix.installGame("Games/Morrowind");
  prefix.writeSystemReg(test::WinePrefix::gameKey("C:\\\\Games\\\\Morrowind") +
                        test::WinePrefix::codePageKey("1251"));
  const char* previous = std::getenv("WINEPREFIX");
  // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
  // returned.
  const std::string saved = previous != nullptr ? previous : "";
  ::setenv("WINEPREFIX", prefix.path().c_str(), 1);
  // The answers are kept and compared only once WINEPREFIX is back as it was.
  const auto found = systemRegistry().installedPath();
  const auto codePage = systemRegistry().ansiCodePage();
  ::setenv("WINEPREFIX", (dir.path() / "none").c_str(), 1);
  // systemRegistry() is called again after the change and must follow the variable's new value.
  // The folder it now names does not exist, and the answer is nullopt, not a prefix found under
  // the home folder.
  const auto none = systemRegistry().installedPath();
  const auto noCodePage = systemRegistry().ansiCodePage();
  // A variable that was unset is unset again rather than left empty, so later tests find the
  // environment as it was.
  if (previous != nullptr) {
    ::setenv("WINEPREFIX", saved.c_str(), 1);
  } else {
    ::unsetenv("WINEPREFIX");
  }
  // No slash at the end here, since this registry text ends without a backslash.
  EXPECT_EQ(found, game.string());
  EXPECT_EQ(codePage, "1251");
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(noCodePage, std::nullopt);
}

}  // namespace
}  // namespace qs
