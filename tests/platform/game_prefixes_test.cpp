// Where the game is looked for on Linux: the launchers' own files read as they write them, and
// a fake home with many prefixes in which only the one that holds the game is taken.

#include "platform/game_prefixes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/wine_registry.h"
#include "support/temp_dir.h"
#include "support/wine_prefix.h"

namespace qs {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

TEST(SteamLibraries, BothFormsOfLibraryfoldersAreRead) {
  struct Case {
    const char* what;
    std::string_view vdf;
    Texts paths;
  };
  const Case cases[] = {
      {"current",
       "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n"
       "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n"
       "\t\"1\"\n\t{\n\t\t\"apps\"\n\t\t{\n\t\t\t\"22320\"\t\t\"1\"\n\t\t}\n"
       "\t\t\"path\"\t\t\"/run/media/mmcblk0p1\"\n\t}\n}\n",
       {"/home/p/.local/share/Steam", "/run/media/mmcblk0p1"}},
      {"old, with its statistics keys and an escaped backslash",
       "\"LibraryFolders\"\r\n{\r\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\r\n"
       "\t\"ContentStatsID\"\t\t\"-123\"\r\n\t\"1\"\t\t\"D:\\\\Steam\"\r\n"
       "\t\"2\"\t\t\"/mnt/games/Steam\"\r\n}\r\n",
       {"D:\\Steam", "/mnt/games/Steam"}},
      {"a comment and a quote inside a path",
       "// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" \"/a \\\"b\\\"\" } }",
       {"/a \"b\""}},
      {"another file", "\"AppState\"\n{\n\t\"appid\"\t\t\"22320\"\n}\n", {}},
      {"cut short", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(steamLibraryPaths(c.vdf), c.paths) << c.what;
}

TEST(LauncherConfigs, LutrisAndHeroicPrefixesAreReadAsTheyWriteThem) {
  struct Case {
    const char* what;
    std::string_view yml;
    std::optional<std::string> prefix;
  };
  const Case cases[] = {
      {"plain", "game:\n  exe: /g/Morrowind.exe\n  prefix: /home/p/Games/morrowind\nwine: {}\n",
       "/home/p/Games/morrowind"},
      {"quoted, from the home", "game:\n  prefix: '~/Games/it''s here'\n",
       "/home/p/Games/it's here"},
      {"double-quoted", "game:\n    prefix: \"/g/pfx\"\n", "/g/pfx"},
      {"another section's prefix", "system:\n  prefix: /not/this\ngame:\n  exe: x\n", std::nullopt},
      {"a deeper key", "game:\n  args:\n    prefix: /not/this\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lutrisPrefix(c.yml, "/home/p"), c.prefix) << c.what;

  EXPECT_EQ(
      heroicPrefixes("{\n  \"1435828767\": {\n    \"autoInstallDxvk\": true,\n"
                     "    \"winePrefix\": \"/home/p/Games/Heroic/Prefixes/Morrowind \\u00e9\",\n"
                     "    \"wineVersion\": {\"type\": \"proton\"}\n  },\n"
                     "  \"explicit\": {\"winePrefix\":\"C:\\\\x\"}\n}\n"),
      (Texts{"/home/p/Games/Heroic/Prefixes/Morrowind \xC3\xA9", "C:\\x"}));
}

// "Z:\..." of a host folder, as system.reg holds it (each backslash doubled).
std::string regValue(const fs::path& host) {
  std::string value = "Z:";
  for (const char c : host.string()) value += c == '/' ? std::string("\\\\") : std::string(1, c);
  return value + "\\\\";
}

class GameSearch : public testing::Test {
 protected:
  // A prefix at `prefix` whose registry names `game` (outside it, as under Proton), which
  // holds a Morrowind.ini.
  void gamePrefix(const fs::path& prefix, const fs::path& game) {
    const test::WinePrefix made(prefix);
    made.writeSystemReg(test::WinePrefix::gameKey(regValue(game)));
    test::writeFileAt(game / "Morrowind.ini", test::kMorrowindIni);
  }
  std::optional<std::string> found(const char* winePrefix = nullptr) {
    return findWinePrefix(winePrefix, home.c_str());
  }

  test::TempDir dir;
  std::string home = dir.file("home");
  fs::path card = dir.path() / "sdcard";  // a second Steam library
};

TEST_F(GameSearch, AnEmptyWinePrefixDoesNotHideTheSteamPrefixInASecondLibrary) {
  // An empty ~/.wine, WINEPREFIX naming another empty one, Steam's own library without the
  // game; the game's prefix and the game in the library on the card, which only the
  // config/ copy of libraryfolders.vdf lists.
  const test::WinePrefix empty(dir.path() / "empty");
  fs::create_directories(home + "/.wine/drive_c");
  const std::string steam = home + "/.local/share/Steam";
  fs::create_directories(steam + "/steamapps/compatdata/22330/pfx");
  test::writeFileAt(
      steam + "/steamapps/libraryfolders.vdf",
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam + "\"\n\t}\n}\n");
  test::writeFileAt(steam + "/config/libraryfolders.vdf",
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam +
                        "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + card.string() +
                        "\"\n\t}\n}\n");
  // The links Steam makes to its folder name it once.
  fs::create_directories(home + "/.steam");
  fs::create_directory_symlink(steam, home + "/.steam/steam");
  const fs::path pfx = card / "steamapps/compatdata/22320/pfx";
  gamePrefix(pfx, card / "steamapps/common/Morrowind");

  EXPECT_EQ(found(), pfx.string());
  EXPECT_EQ(found(empty.path().c_str()), pfx.string());
  const Texts candidates = winePrefixCandidates(empty.path().c_str(), home.c_str());
  EXPECT_EQ(candidates, (Texts{empty.path().string(), home + "/.wine", pfx.string()}));

  // Where none holds the game, the prefix a Windows program would run in still counts.
  fs::remove_all(card / "steamapps/common/Morrowind");
  EXPECT_EQ(found(), home + "/.wine");
  EXPECT_EQ(found(empty.path().c_str()), empty.path().string());
  EXPECT_EQ(findWinePrefix(nullptr, nullptr), std::nullopt);
}

TEST_F(GameSearch, EachLaunchersPrefixIsFoundWhenItAloneHoldsTheGame) {
  struct Case {
    const char* what;
    std::string file;  // the launcher's file, relative to the home; empty for none
    std::string text;
    std::string prefix;  // where the game's prefix is made
  };
  const std::string games = dir.file("Games");
  const std::vector<Case> cases = {
      {"Flatpak Steam, older layout", "", "",
       home + "/.var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/22320/pfx"},
      {"Steam's Debian folder", "", "",
       home + "/.steam/debian-installation/steamapps/compatdata/22320/pfx"},
      {"Lutris", ".config/lutris/games/morrowind-1700000000.yml",
       "game:\n  exe: drive_c/Morrowind/Morrowind.exe\n  prefix: " + games + "/lutris\n",
       games + "/lutris"},
      {"Lutris in its data folder", ".local/share/lutris/games/morrowind-1.yml",
       "game:\n  prefix: " + games + "/lutris2\n", games + "/lutris2"},
      {"Heroic under Proton", ".config/heroic/GamesConfig/1435828767.json",
       "{\"1435828767\": {\"winePrefix\": \"" + games + "/heroic\"}}", games + "/heroic/pfx"},
      {"Heroic under Wine", ".config/heroic/GamesConfig/1435828767.json",
       "{\"1435828767\": {\"winePrefix\": \"" + games + "/heroic-wine\"}}", games + "/heroic-wine"},
      {"Bottles", "", "", home + "/.local/share/bottles/bottles/Morrowind"},
      {"Bottles as a Flatpak", "", "",
       home + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Games"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::remove_all(games);
    fs::create_directories(home + "/.wine");
    // Another prefix of the same launcher, without the game, sorted first.
    fs::create_directories(home + "/.local/share/bottles/bottles/A Empty");
    if (!c.file.empty()) test::writeFileAt(home + "/" + c.file, c.text);
    gamePrefix(c.prefix, dir.path() / "game");
    EXPECT_EQ(found(), c.prefix);
  }
}

TEST_F(GameSearch, TheSearchSaysWhereItLooked) {
  const Texts places = gameSearchPlaces("/nowhere/pfx", home.c_str());
  ASSERT_GE(places.size(), 3u);
  EXPECT_EQ(places[0], "/nowhere/pfx");
  EXPECT_EQ(places[1], home + "/.wine");
  for (const char* folder :
       {"/.local/share/Steam", "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
        "/.config/lutris/games", "/.config/heroic/GamesConfig", "/.local/share/bottles/bottles"}) {
    EXPECT_NE(std::find(places.begin(), places.end(), home + folder), places.end()) << folder;
  }
}

}  // namespace
}  // namespace qs
