// Which registry value names the game's folder on Windows, over a registry of the test's own:
// the game's own value first, then GOG's and Steam's installer keys in either view.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/registry.h"

namespace qs {
namespace {

constexpr const char* kGame = "Software\\Bethesda Softworks\\Morrowind";
constexpr const char* kGog = "SOFTWARE\\GOG.com\\Games\\1435828767";
constexpr const char* kSteam =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 22320";

// Keys with their values; a value "!" is one of another type.
class RegistryDouble final : public RegistryValues {
 public:
  using Place = std::tuple<RegistryView, std::string, std::string>;
  std::map<Place, std::string> values;
  // Keys are recorded apart from their values, so that text() can tell a key that is absent from a
  // key that lacks the value asked for.
  std::map<std::pair<RegistryView, std::string>, bool> keys;

  void set(RegistryView view, const std::string& key, const std::string& value,
           const std::string& text) {
    // Setting a value makes its key exist in that view alone: a key set under k64 stays absent
    // under k32.
    keys[{view, key}] = true;
    values[{view, key, value}] = text;
  }
  std::optional<std::string> text(RegistryView view, const std::string& key,
                                  const std::string& value) override {
    // The answers are told apart in this order: no key gives nullopt, a key without the value
    // gives empty text, and a value of another type throws. Looking for the value first would make
    // the first two look the same.
    if (!keys.contains({view, key})) return std::nullopt;
    const auto found = values.find({view, key, value});
    if (found == values.end()) return std::string();
    if (found->second == "!") throw RegistryError("not text");
    return found->second;
  }
};

constexpr RegistryView k32 = RegistryView::Bits32;
constexpr RegistryView k64 = RegistryView::Bits64;

TEST(WindowsGameFolder, TheGamesOwnValueThenTheInstallersKeysInEitherView) {
  struct Value {
    RegistryView view;
    const char* key;
    const char* name;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Value> set;
    // nullopt where no key that counts exists; empty text where the game's key exists but no place
    // gives a path.
    std::optional<std::string> folder;
  };
  // The game's key without its path does not end the search. With only "Language" set, its path
  // reads as "", and the installers' keys are tried next; the "" is the answer only when they give
  // nothing either.
  const std::vector<Case> cases = {
      {"the game's own",
       {{k32, kGame, "Installed Path", "C:\\Own\\"}, {k32, kGog, "path", "C:\\GOG"}},
       "C:\\Own\\"},
      {"the game's own in the 64-bit view is not the game's",
       {{k64, kGame, "Installed Path", "C:\\64"}},
       std::nullopt},
      {"GOG's, 64-bit view",
       {{k64, kGog, "path", "D:\\GOG Games\\Morrowind"}},
       "D:\\GOG Games\\Morrowind"},
      {"Steam's, the game's key there without its value",
       {{k32, kGame, "Language", "1"},
        {k32, kSteam, "InstallLocation", "E:\\SteamLibrary\\steamapps\\common\\Morrowind"}},
       "E:\\SteamLibrary\\steamapps\\common\\Morrowind"},
      {"GOG before Steam, 32-bit before 64-bit",
       {{k64, kGog, "path", "C:\\GOG64"},
        {k32, kGog, "path", "C:\\GOG32"},
        {k32, kSteam, "InstallLocation", "C:\\Steam"}},
       "C:\\GOG32"},
      {"an installer's value of another type is passed over",
       {{k32, kGog, "path", "!"}, {k64, kSteam, "InstallLocation", "C:\\Steam"}},
       "C:\\Steam"},
      {"an installer's empty value is passed over",
       {{k32, kGog, "path", ""}, {k32, kSteam, "InstallLocation", "C:\\Steam"}},
       "C:\\Steam"},
      {"the game's key alone, without its value", {{k32, kGame, "Language", "1"}}, ""},
      {"nothing at all", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new registry for each case, since keys set for one would still exist in the next.
    RegistryDouble registry;
    for (const Value& v : c.set) registry.set(v.view, v.key, v.name, v.text);
    EXPECT_EQ(windowsGameFolder(registry), c.folder) << c.what;
  }

  // The "!" that is passed over in an installer's key must throw in the game's own, even with a
  // usable installer path beside it.
  RegistryDouble notText;
  notText.set(k32, kGame, "Installed Path", "!");
  notText.set(k32, kGog, "path", "C:\\GOG");
  EXPECT_THROW(windowsGameFolder(notText), RegistryError);
}

TEST(WindowsGameFolder, TheKeysItReadsAreNamedForANotFoundMessage) {
  const std::vector<std::string> keys = windowsGameKeys();
  // Three names, although the installers' keys are looked for in both views: a key is named once,
  // whatever the view. The check must stop the test on failure, because the lines below index up
  // to 2.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], std::string("HKEY_LOCAL_MACHINE\\") + kGame + " (Installed Path)");
  EXPECT_EQ(keys[2], std::string("HKEY_LOCAL_MACHINE\\") + kSteam + " (InstallLocation)");
}

}  // namespace
}  // namespace qs
