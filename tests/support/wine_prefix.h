#pragma once
// A Wine prefix made in a temporary folder, as Wine lays one out: dosdevices/c: -> ../drive_c
// and z: -> /, a drive_c folder, and a system.reg written the way Wine writes it.

#include <filesystem>
#include <string>
#include <string_view>

namespace qs::test {

// A Morrowind.ini as the game writes it: CR LF lines, GameFileN= lines, masters first, with
// blanks around one "=", a comment line and a value that holds "=" itself. Its active
// plugins, in order, are kIniPlugins.
extern const std::string_view kMorrowindIni;
extern const std::string_view kIniPlugins[3];

class WinePrefix {
 public:
  explicit WinePrefix(std::filesystem::path folder);

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path driveC() const { return path_ / "drive_c"; }

  // system.reg holding `keys` (key lines and their values, as Wine writes them) after
  // Wine's header.
  void writeSystemReg(std::string_view keys, std::string_view arch = "win64") const;
  // The game's key in the 32-bit view with "Installed Path" set to `escapedValue`, written
  // as it stands between the quotes (backslashes already doubled).
  static std::string gameKey(std::string_view escapedValue);
  // The key of the prefix's code pages as Wine writes it, its "ACP" value `acp`.
  static std::string codePageKey(std::string_view acp);

  // Makes drive_c/<hostFolder> with kMorrowindIni as `iniName` and an empty "Data Files"
  // folder named `dataFolderName`; returns the game folder.
  std::filesystem::path installGame(std::string_view hostFolder,
                                    std::string_view iniName = "Morrowind.ini",
                                    std::string_view dataFolderName = "Data Files") const;

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `path`, making its folders first.
void writeFileAt(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qs::test
