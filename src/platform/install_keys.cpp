#include <array>

#include "platform/registry.h"

namespace qs {

namespace {

struct InstallKey {
  const char* key;
  const char* value;
};

constexpr InstallKey kGameKey = {"Software\\Bethesda Softworks\\Morrowind", "Installed Path"};
// The installers that do not run the game's own setup record their folder only here.
constexpr std::array<InstallKey, 2> kInstallerKeys = {{
    {"SOFTWARE\\GOG.com\\Games\\1435828767", "path"},
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 22320", "InstallLocation"},
}};

}  // namespace

std::optional<std::string> windowsGameFolder(RegistryValues& values) {
  // The game is 32-bit: its own key lives in the 32-bit view, which is all the tool ever read.
  std::optional<std::string> own = values.text(RegistryView::Bits32, kGameKey.key, kGameKey.value);
  if (own && !own->empty()) return own;
  for (const InstallKey& installer : kInstallerKeys) {
    for (const RegistryView view : {RegistryView::Bits32, RegistryView::Bits64}) {
      try {
        std::optional<std::string> folder = values.text(view, installer.key, installer.value);
        if (folder && !folder->empty()) return folder;
      } catch (const RegistryError&) {
        // Another program's value of another type is no reason to fail: look on.
      }
    }
  }
  return own;
}

std::vector<std::string> windowsGameKeys() {
  std::vector<std::string> keys;
  keys.push_back(std::string("HKEY_LOCAL_MACHINE\\") + kGameKey.key + " (" + kGameKey.value + ")");
  for (const InstallKey& installer : kInstallerKeys) {
    keys.push_back(std::string("HKEY_LOCAL_MACHINE\\") + installer.key + " (" + installer.value +
                   ")");
  }
  return keys;
}

}  // namespace qs
