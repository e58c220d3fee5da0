#include "control/active_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"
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
  EXPECT_EQ(activePluginPaths("Game", lines),
            (Paths{joinPath(dataFiles, "B.esp"), joinPath(dataFiles, "A.esp"),
                   joinPath(dataFiles, "B.esp")}));
}

TEST(ActivePluginPaths, EmptyInstallPathMeansTheRoot) {
  const std::string root(1, kPathSeparator);
  EXPECT_EQ(activePluginPaths("", Paths{"GameFile0=Quillspin Missing.esp"}),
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
  EXPECT_EQ(activePluginPaths(install), expected);

  test::FakeRegistry registry;
  registry.value = install;
  EXPECT_EQ(activePluginPaths(registry), expected);
}

TEST(ActivePluginPaths, MissingSettingsFileOrRegistryFailure) {
  test::TempDir dir;
  EXPECT_EQ(activePluginPaths(dir.path().string()), Paths{});
  test::FakeRegistry registry;
  registry.notText = true;
  EXPECT_THROW(activePluginPaths(registry), RegistryError);
}

}  // namespace
}  // namespace qs
