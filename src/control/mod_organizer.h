#pragma once
// The active plugins of a Mod Organizer 2 profile, found where its virtual folder shows them:
// each in the enabled mod of highest priority that has it, overwrite/ above all mods, the
// game's Data Files below them. qspatch's --mo2 reads them; started from Mod Organizer, the
// window needs none of this, since the game's folder it sees is that virtual one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace qs {

class FileSystem;

// One value of a Qt settings (ini) file as Qt writes it: quotes, backslash escapes (\\, \",
// \xHHHH for one UTF-16 unit) and @ByteArray(...), whose escaped units are bytes. UTF-8 out.
std::string qtSettingsValue(std::string_view raw);

// The value of `key` in `section` of a Qt settings file's text; nothing when it has none.
std::optional<std::string> qtSettingsEntry(std::string_view text, std::string_view section,
                                           std::string_view key);

// One line of a profile's modlist.txt: "+Name" enabled, "-Name" disabled, "*Name" unmanaged
// (the game's own, found in Data Files), top line the highest priority.
struct Mo2Mod {
  std::string name;
  bool enabled = false;
};
std::vector<Mo2Mod> readModList(std::string_view text);

struct Mo2Instance {
  std::string folder;     // where ModOrganizer.ini is
  std::string gamePath;   // the game's folder, as a host path
  std::string mods;       // mod_directory
  std::string profiles;   // profiles_directory
  std::string overwrite;  // overwrite_directory
  std::string selectedProfile;
};

// The instance whose ModOrganizer.ini is in `folder` (or is `folder` itself). Folders that
// [Settings] moves are taken with %BASE_DIR% expanded, relative ones from base_directory; on
// Linux a Windows path is followed through the drive links of the Wine prefix that holds the
// instance. Throws FileError when the file cannot be read.
Mo2Instance readMo2Instance(FileSystem& fileSystem, const std::string& folder);

// The profile's active plugins in the order of its list, each where the virtual folder finds
// it (names matched without case); one that no folder holds keeps its Data Files path, for
// the check to report. The list is the [Game Files] of the profile's own Morrowind.ini when
// its settings.ini says LocalSettings=true, else of the game folder's. Throws FileError when
// a list cannot be read.
std::vector<std::string> mo2PluginPaths(FileSystem& fileSystem, const Mo2Instance& instance,
                                        const std::string& profile, CodePage codePage);

}  // namespace qs
