/*
 * Lays out a folder tree like a Wine prefix and fills it with registry text, a game folder and its
 * ini file. The constructor makes the drives, after which the registry and the game can be written
 * in either order. The key builders only return text, which takes effect once it is passed to
 * writeSystemReg. All files go through one byte-exact writer that makes missing folders.
 */
#include "support/wine_prefix.h"

#include <fstream>
#include <stdexcept>

namespace qs::test {

const std::string_view kMorrowindIni =
    "[General]\r\n"
    "SkipProgramFlows=1\r\n"
    "\r\n"
    "[Game Files]\r\n"
    "GameFile0=Morrowind.esm\r\n"
    "GameFile1=Tribunal.esm\r\n"
    "GameFile2 = Better Bodies.esp\r\n"
    "; GameFile3=Switched Off.esp\r\n"
    "GameFile3=Key=Value Mod.esp\r\n"
    "GameFile4=Bloodmoon.ESM\r\n"
    "GameFile5=Quillspin Books.ESP\r\n"
    "\r\n"
    "[Archives]\r\n"
    "Archive 0=Tribunal.bsa\r\n";

// The .esm entries are left out in either case of the extension, as is the line behind the
// semicolon. The second name needs its line split at the first "=" only.
const std::string_view kIniPlugins[3] = {"Better Bodies.esp", "Key=Value Mod.esp",
                                         "Quillspin Books.ESP"};

WinePrefix::WinePrefix(std::filesystem::path folder) : path_(std::move(folder)) {
  std::filesystem::create_directories(path_ / "dosdevices");
  std::filesystem::create_directories(driveC());
#ifndef _WIN32
  // Windows makes no symbolic links without special rights; there a test uses the folders only.
  std::filesystem::create_symlink("../drive_c", path_ / "dosdevices" / "c:");
  std::filesystem::create_symlink("/", path_ / "dosdevices" / "z:");
#endif
}

// Each call replaces the whole system.reg, so several keys must be joined and passed together,
// such as gameKey(...) + codePageKey(...).
void WinePrefix::writeSystemReg(std::string_view keys, std::string_view arch) const {
  std::string text =
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n"
      "\n"
      "#arch=" +
      std::string(arch) +
      "\n"
      "\n"
      "[Software\\\\Classes\\\\.esp] 1700000000\n"
      "#time=1da0b8a5d1c2e00\n"
      "@=\"esp_file\"\n"
      "\n";
  text.append(keys);
  writeFileAt(path_ / "system.reg", text);
}

// The doubled backslashes of the literals leave two in the file for each separator. The value gets
// no escaping here: for C:\Games the caller passes C:\\Games as the actual characters.
std::string WinePrefix::gameKey(std::string_view escapedValue) {
  return "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
         "#time=1da0b8a5d1c2e00\n"
         "\"Installed Path\"=\"" +
         std::string(escapedValue) +
         "\"\n"
         "\"Language\"=dword:00000000\n"
         "\n";
}

// Only ACP follows the argument; OEMCP stays 866 and MACCP 10007 whatever is passed.
std::string WinePrefix::codePageKey(std::string_view acp) {
  return "[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] 1700000000\n"
         "#time=1da0b8a5d1c2e00\n"
         "\"1250\"=\"c_1250.nls\"\n"
         "\"1251\"=\"c_1251.nls\"\n"
         "\"ACP\"=\"" +
         std::string(acp) +
         "\"\n"
         "\"MACCP\"=\"10007\"\n"
         "\"OEMCP\"=\"866\"\n"
         "\n";
}

std::filesystem::path WinePrefix::installGame(std::string_view hostFolder, std::string_view iniName,
                                              std::string_view dataFolderName) const {
  // `hostFolder` must be relative, since joining an absolute path would discard drive_c.
  const std::filesystem::path game = driveC() / hostFolder;
  std::filesystem::create_directories(game / dataFolderName);
  writeFileAt(game / iniName, kMorrowindIni);
  return game;
}

void writeFileAt(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the CR LF lines of the ini as they are on every platform, and an earlier
  // file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace qs::test
