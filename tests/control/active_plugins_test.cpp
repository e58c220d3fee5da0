#include "control/active_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"
#include "platform/wine_registry.h"
#include "support/fake_registry.h"
#include "support/temp_dir.h"
#include "support/wine_prefix.h"

namespace qs {
namespace {

using Paths = std::vector<std::string>;

TEST(ActivePluginName, TakesTheRestAfterTheLastEqualsAtPositionsTenToThirteen) {
  struct Case {
    std::string_view line;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"GameFile0=Plugin.esp", "Plugin.esp"},
      {"GameFile0=Morrowind.esm", std::nullopt},
      {"GameFile0=Bloodmoon.ESM", std::nullopt},
      {"GameFile0=Save.ess", "Save.ess"},
      {"GameFile0=NoExtension", "NoExtension"},
      {"GameFile10=Ten.esp", "Ten.esp"},
      {"GameFile100=Hundred.esp", "Hundred.esp"},
      {"GameFile1000=Thousand.esp", "Thousand.esp"},
      {"GameFile10000=Too.esp", std::nullopt},
      {"Abc=Short.esp", std::nullopt},
      {"GameFile012345=Long.esp", std::nullopt},
      {"JustAWordLongerThanThirteen", std::nullopt},
      {"=NoKey.esp", std::nullopt},
      // "=" beyond position 13 stays in the name; one at a tested position decides.
      {"GameFile3=Key=Value Mod.esp", "Key=Value Mod.esp"},
      {"GameFile3=a=b=c.esp", "b=c.esp"},
      {"GameFile3==Double.esp", "Double.esp"},
      {"GameFile1=", ""},
      // ".esm" is looked for at the end of the line, not only of a name.
      {"Abc=Short.esm", std::nullopt},
      {"GameFile0=x.esm.esp", "x.esm.esp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(activePluginName(c.line), c.name) << c.line;
  }
}

TEST(ActivePluginPaths, EveryNamedLineInOrderWithoutDuplicateTest) {
  const Paths lines = {"GameFile0=Morrowind.esm", "GameFile1=B.esp", "GameFile2=A.esp",
                       "GameFile3=B.esp", "Note=x.esp"};
  const std::string dataFiles = joinPath("Game", "Data Files");
  EXPECT_EQ(activePluginPaths("Game", lines, kDefaultCodePage),
            (Paths{joinPath(dataFiles, "B.esp"), joinPath(dataFiles, "A.esp"),
                   joinPath(dataFiles, "B.esp")}));
}

TEST(ActivePluginPaths, EmptyInstallPathMeansTheRoot) {
  const std::string root(1, kPathSeparator);
  EXPECT_EQ(activePluginPaths("", Paths{"GameFile0=Quillspin Missing.esp"}, kDefaultCodePage),
            Paths{root + "Data Files" + root + "Quillspin Missing.esp"});
}

TEST(ActivePluginPaths, ReadsTheGamesSettingsFile) {
  test::TempDir dir;
  const test::WinePrefix prefix(dir.path() / "pfx");
  // The folders as a case-insensitive file system may hold them.
  const auto game = prefix.installGame("Morrowind", "morrowind.INI", "data files");
  test::writeFileAt(game / "data files" / "better bodies.esp", "");
  const std::string install = game.string();

  Paths expected;
  for (const std::string_view name : test::kIniPlugins) {
    expected.push_back(joinPath(joinPath(install, "Data Files"), name));
  }
#ifndef _WIN32
  // Where the parts exist in another case, the paths name what is there; a listed plugin that
  // does not exist is added all the same.
  for (std::string& path : expected) {
    const size_t at = path.find("/Data Files/");
    path.replace(at, 12, "/data files/");
  }
  expected[0] = install + "/data files/better bodies.esp";
#endif
  EXPECT_EQ(activePluginPaths(install, kDefaultCodePage), expected);

  test::FakeRegistry registry;
  registry.value = install;
  EXPECT_EQ(activePluginPaths(registry), expected);
}

TEST(ActivePluginPaths, MissingSettingsFileOrRegistryFailure) {
  test::TempDir dir;
  EXPECT_EQ(activePluginPaths(dir.path().string(), kDefaultCodePage), Paths{});
  test::FakeRegistry registry;
  registry.notText = true;
  EXPECT_THROW(activePluginPaths(registry), RegistryError);
}

TEST(GameCodePage, TheRegistrysAcpWhereItNamesAGamePage) {
  struct Case {
    std::optional<std::string> acp;
    CodePage codePage;
  };
  const Case cases[] = {
      {"1251", CodePage::Windows1251}, {"1250", CodePage::Windows1250},
      {"1252", CodePage::Windows1252}, {std::nullopt, CodePage::Windows1252},
      {"932", CodePage::Windows1252},
  };
  for (const Case& c : cases) {
    test::FakeRegistry registry;
    registry.acp = c.acp;
    EXPECT_EQ(gameCodePage(registry), c.codePage) << c.acp.value_or("none");
  }
}

#ifndef _WIN32
// Morrowind.ini keeps names in the game's code page; Wine made the files under their UTF-8
// names, which is what the paths must name.
TEST(ActivePluginPaths, NamesInTheGamesCodePageNameTheHostFiles) {
  struct Case {
    std::string_view acp;
    std::string_view iniName;   // as the game writes it
    std::string_view hostName;  // as Wine stores it
  };
  const Case cases[] = {
      // "Книги Вивека.esp", with a name differing from the file in ASCII case only.
      {"1251", "\xCA\xED\xE8\xE3\xE8 \xC2\xE8\xE2\xE5\xEA\xE0.ESP",
       "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8 "
       "\xD0\x92\xD0\xB8\xD0\xB2\xD0\xB5\xD0\xBA\xD0\xB0.esp"},
      // "Księgi Łódź.esp"
      {"1250", "Ksi\xEAgi \xA3\xF3\x64\x9F.esp", "Ksi\xC4\x99gi \xC5\x81\xC3\xB3\x64\xC5\xBA.esp"},
      // "Café Books.esp"; a prefix without an ACP reads 1252 as well.
      {"1252", "Caf\xE9 Books.esp", "Caf\xC3\xA9 Books.esp"},
      {"", "Caf\xE9 Books.esp", "Caf\xC3\xA9 Books.esp"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const test::WinePrefix prefix(dir.path() / "pfx");
    prefix.writeSystemReg(test::WinePrefix::gameKey("C:\\\\Games\\\\Morrowind") +
                          (c.acp.empty() ? std::string() : test::WinePrefix::codePageKey(c.acp)));
    const auto game = prefix.driveC() / "Games" / "Morrowind";
    test::writeFileAt(
        game / "Morrowind.ini",
        "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=" + std::string(c.iniName) + "\r\n");
    test::writeFileAt(game / "Data Files" / c.hostName, "");

    WineRegistry registry(prefix.path().string());
    const Paths found = activePluginPaths(registry);
    ASSERT_EQ(found.size(), 1U) << c.acp;
    EXPECT_EQ(found[0], (game / "Data Files" / c.hostName).string()) << c.acp;
    EXPECT_TRUE(std::filesystem::exists(found[0])) << c.acp;
  }
}

TEST(ActivePluginPaths, TheWrongCodePageMissesTheFile) {
  test::TempDir dir;
  const std::string name = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8.esp";  // "Книги.esp"
  test::writeFileAt(dir.path() / "Data Files" / name, "");
  const Paths lines = {"GameFile1=\xCA\xED\xE8\xE3\xE8.esp"};
  const std::string install = dir.path().string();
  EXPECT_EQ(activePluginPaths(install, lines, CodePage::Windows1251),
            Paths{install + "/Data Files/" + name});
  const Paths western = activePluginPaths(install, lines, CodePage::Windows1252);
  ASSERT_EQ(western.size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(western[0]));
}
#endif

}  // namespace
}  // namespace qs
