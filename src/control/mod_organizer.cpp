/*
 * Finds the plugin files that a Mod Organizer 2 profile activates by reading the organizer's own
 * text files and searching the folders they name. readMo2Instance pulls the folder settings out of
 * the ini text through qtSettingsEntry, which hands each raw value to qtSettingsValue for
 * decoding. The resulting Mo2Instance, with a profile name, goes to mo2PluginPaths, which combines
 * the mod list from readModList with the active plugin lines and looks each name up folder by
 * folder. No state outlives a call, so a later call sees the files as they are then.
 */
#include "control/mod_organizer.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "control/active_plugins.h"
#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/path_case.h"
#include "platform/settings_section.h"
#include "platform/wine_registry.h"

namespace qs {

namespace {

namespace fs = std::filesystem;

// Dropping '\r' here lets the line readers split on '\n' alone and still accept CR LF files. The
// result is a view into `text`, so it must not outlive it.
std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string readText(FileSystem& fileSystem, const std::string& path) {
  const auto file = fileSystem.openRead(resolvePathCase(path));
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  file->readAt(0, bytes.data(), bytes.size());
  return bytes;
}

// A folder's entries by name, each folder listed once however many plugins are looked up.
class Listings {
 public:
  // The entry of `folder` named `name`: the exact name, else one that matches without case.
  std::optional<std::string> find(const std::string& folder, std::string_view name) {
    // The empty list goes in before the folder is read, so a folder that is missing or unreadable
    // counts as empty and is not tried again. Errors come back through `error` rather than as
    // exceptions, and names read before a failure are kept.
    auto [at, added] = listings_.try_emplace(folder);
    if (added) {
      std::error_code error;
      fs::directory_iterator it(fs::path(folder), error);
      for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        at->second.push_back(it->path().filename().string());
      }
    }
    // An exact match returns at once, even after a looser one was seen. Among names that differ
    // only in case, the first in directory order wins, and that order is unspecified.
    std::optional<std::string> best;
    for (const std::string& entry : at->second) {
      if (entry == name) return entry;
      if (!best && sameText(entry, name)) best = entry;
    }
    return best;
  }

 private:
  std::map<std::string, std::vector<std::string>> listings_;
};

}  // namespace

// Decoding takes two passes because an escape's meaning depends on the wrapper around it: \xe9 on
// its own is the character U+00E9 and comes out as the bytes C3 A9, while inside @ByteArray(...)
// it is the single byte E9. The units are therefore collected first and turned into text once the
// whole value is known.
std::string qtSettingsValue(std::string_view raw) {
  raw = trimmed(raw);
  std::vector<uint32_t> units;
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // A backslash that ends the value has nothing to escape and is kept as a plain character.
    if (c != '\\' || i + 1 == raw.size()) {
      units.push_back(static_cast<unsigned char>(c));
      continue;
    }
    const char e = raw[++i];
    if (e == 'x') {
      uint32_t unit = 0;
      int digits = 0;
      // Stops after four digits or at the first character that is not hex: \x00e9b gives the unit
      // 00E9 and leaves "b" as text.
      while (digits < 4 && i + 1 < raw.size() && hexValue(raw[i + 1]) >= 0) {
        unit = unit * 16 + static_cast<uint32_t>(hexValue(raw[++i]));
        ++digits;
      }
      units.push_back(unit);
      continue;
    }
    // Other escaped characters stand for themselves, so an escaped quote is kept here, whereas a
    // bare one is dropped above.
    units.push_back(static_cast<unsigned char>(e == 'n'   ? '\n'
                                               : e == 't' ? '\t'
                                               : e == 'r' ? '\r'
                                               : e == '0' ? '\0'
                                                          : e));
  }
  std::string out;
  constexpr std::string_view kBytes = "@ByteArray(";
  // The size test comes first, so back() and the prefix comparison never read past the units.
  // "@ByteArray()" has 12 units against the prefix's 11, so it passes and gives an empty string.
  const bool bytes =
      units.size() > kBytes.size() && units.back() == ')' &&
      std::equal(kBytes.begin(), kBytes.end(), units.begin(),
                 [](char a, uint32_t b) { return static_cast<unsigned char>(a) == b; });
  if (bytes) {
    // The units are the bytes themselves, UTF-8 as Mod Organizer stores its paths.
    for (size_t i = kBytes.size(); i + 1 < units.size(); ++i) {
      out.push_back(static_cast<char>(units[i] & 0xFF));
    }
    return out;
  }
  for (const uint32_t unit : units) {
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::optional<std::string> qtSettingsEntry(std::string_view text, std::string_view section,
                                           std::string_view key) {
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // After a last line without '\n' the view becomes empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // For "[General]" the bracket is at 8, so 7 characters are taken from position 1. Without a
      // closing bracket the count is huge and substr stops at the end of the line.
      inSection = sameText(trimmed(line.substr(1, line.find(']') - 1)), section);
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    // Qt writes a key's "/" as "\" in a section of its own; plain keys are all we read.
    if (sameText(trimmed(line.substr(0, equals)), key)) {
      // The first matching key wins, and only the first '=' splits the line, so the value may
      // contain more of them.
      return qtSettingsValue(line.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::vector<Mo2Mod> readModList(std::string_view text) {
  std::vector<Mo2Mod> mods;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A marker with no name after it is skipped, so each entry has a non-empty name.
    if (line.size() < 2 || line.front() == '#') continue;
    if (line.front() != '+' && line.front() != '-' && line.front() != '*') continue;
    // An unmanaged entry (the game's own content) lives in Data Files, which comes last anyway.
    mods.push_back({std::string(line.substr(1)), line.front() == '+'});
  }
  return mods;
}

Mo2Instance readMo2Instance(FileSystem& fileSystem, const std::string& folder) {
  std::error_code error;
  const bool isFile = !fs::is_directory(folder, error);
  Mo2Instance instance;
  instance.folder = isFile ? std::string(folderPart(folder)) : folder;
  // Trailing separators go, but a lone "/" stays, since removing it would leave no folder.
  while (instance.folder.size() > 1 &&
         (instance.folder.back() == '/' || instance.folder.back() == kPathSeparator)) {
    instance.folder.pop_back();
  }
  const std::string text =
      readText(fileSystem, isFile ? folder : joinPath(folder, "ModOrganizer.ini"));

  // Reads instance.folder at each call, so it must come after the folder is settled above.
  auto host = [&](const std::string& path) { return hostPathNear(instance.folder, path); };
  const std::string base =
      host(qtSettingsEntry(text, "Settings", "base_directory").value_or(std::string()));
  const std::string baseFolder = base.empty() ? instance.folder : base;
  auto setting = [&](std::string_view key, std::string_view fallback) {
    std::string value = qtSettingsEntry(text, "Settings", key).value_or(std::string());
    if (value.empty()) return joinPath(baseFolder, fallback);
    constexpr std::string_view kBase = "%BASE_DIR%";
    for (size_t at = value.find(kBase); at != std::string::npos; at = value.find(kBase, at)) {
      value.replace(at, kBase.size(), baseFolder);
      // Moves past the inserted text, so a base folder whose own name contains the token cannot
      // make the loop run forever. With base "/mo2", "%BASE_DIR%/mods" becomes "/mo2/mods" and the
      // search resumes at 4.
      at += baseFolder.size();
    }
    std::string path = host(value);
    // Tested after expansion and conversion, so a value that began with the token is judged by the
    // folder it became.
    if (fs::path(path).is_relative()) path = joinPath(baseFolder, path);
    return path;
  };
  instance.mods = setting("mod_directory", "mods");
  instance.profiles = setting("profiles_directory", "profiles");
  instance.overwrite = setting("overwrite_directory", "overwrite");
  instance.gamePath = host(qtSettingsEntry(text, "General", "gamePath").value_or(std::string()));
  instance.selectedProfile =
      qtSettingsEntry(text, "General", "selected_profile").value_or(std::string("Default"));
  return instance;
}

std::vector<std::string> mo2PluginPaths(FileSystem& fileSystem, const Mo2Instance& instance,
                                        const std::string& profile, CodePage codePage) {
  const std::string profileFolder = joinPath(instance.profiles, profile);
  // settings.ini may be missing in an old profile: no local settings then.
  bool local = false;
  const std::string settingsPath = joinPath(profileFolder, "settings.ini");
  if (fileSystem.exists(resolvePathCase(settingsPath))) {
    const std::optional<std::string> value =
        qtSettingsEntry(readText(fileSystem, settingsPath), "General", "LocalSettings");
    local = value && sameText(*value, "true");
  }
  const std::string iniFolder = local ? profileFolder : instance.gamePath;
  const std::vector<std::string> lines = gameFilesLines(fileSystem, iniFolder);
  const std::vector<Mo2Mod> mods =
      readModList(readText(fileSystem, joinPath(profileFolder, "modlist.txt")));

  // Highest priority first: overwrite, the enabled mods from the top, then Data Files.
  std::vector<std::string> folders = {instance.overwrite};
  for (const Mo2Mod& mod : mods) {
    // Keeps the file's top-down order, which the search below relies on as priority. Disabled and
    // unmanaged entries add no folder.
    if (mod.enabled) folders.push_back(resolvePathCase(joinPath(instance.mods, mod.name)));
  }
  const std::string dataFiles = resolvePathCase(joinPath(instance.gamePath, "Data Files"));
  folders.push_back(dataFiles);

  Listings listings;
  std::vector<std::string> paths;
  for (const std::string& line : lines) {
    const std::optional<std::string> listed = activePluginName(line);
    if (!listed) continue;
    // The listed name is converted with `codePage` before the lookup, because the folder entries
    // it is compared with are host file names.
    const std::string name = hostFileName(*listed, codePage);
    std::optional<std::string> path;
    for (const std::string& folder : folders) {
      if (const std::optional<std::string> entry = listings.find(folder, name)) {
        path = joinPath(folder, *entry);
        // Stopping at the first folder that has the name is what lets a higher mod hide the same
        // plugin in lower ones.
        break;
      }
    }
    paths.push_back(path ? *path : joinPath(dataFiles, name));
  }
  return paths;
}

}  // namespace qs
