#include "control/openmw_places.h"

#include <cstdlib>

#include "platform/file_system.h"
#include "platform/this_system.h"

namespace qs {

namespace {

// A variable that is unset and one that is set but empty both come back empty, which the callers
// treat alike.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// `base` is a folder without a trailing separator unless it is the root.
std::string under(std::string base, std::string_view rest, char separator) {
  // "/home/a" and ".config" give "/home/a/.config", and the root "/" gives "/.config". An empty
  // base gets no separator, so the result stays relative.
  if (!base.empty() && base.back() != separator) base += separator;
  return base + std::string(rest);
}

}  // namespace

std::vector<OpenMwInstall> linuxOpenMwInstalls(const std::string& home,
                                               const std::string& xdgConfigHome,
                                               const std::string& xdgDataHome,
                                               const std::string& globalConfig) {
  const std::string configHome =
      xdgConfigHome.empty() ? under(home, ".config", '/') : xdgConfigHome;
  const std::string dataHome = xdgDataHome.empty() ? under(home, ".local/share", '/') : xdgDataHome;
  // Debian's engine lives in /usr/games, which is what ?local? names there; ?global? is its
  // install prefix's share/games/openmw.
  const std::string userConfig = under(configHome, "openmw/", '/');
  OpenMwInstall plain{
      userConfig + "openmw.cfg",
      globalConfig,
      {under(dataHome, "openmw/", '/'), "/usr/games/", userConfig, "/usr/share/games/openmw/"}};
  // The sandbox's own folders, under /app, as the engine inside it names them.
  const std::string flatpak = under(home, ".var/app/org.openmw.OpenMW/", '/');
  OpenMwInstall sandboxed{flatpak + "config/openmw/openmw.cfg",
                          std::string(),
                          {flatpak + "data/openmw/", "/app/bin/", flatpak + "config/openmw/",
                           "/app/share/games/openmw/"}};
  return {plain, sandboxed};
}

std::vector<OpenMwInstall> windowsOpenMwInstalls(const std::string& documents,
                                                 const std::string& installFolder) {
  const std::string user = under(documents, "My Games\\OpenMW\\", '\\');
  const std::string local = installFolder.empty() ? std::string() : under(installFolder, "", '\\');
  // The engine has no global data folder on Windows: ?global? names nothing.
  return {{user + "openmw.cfg",
           local.empty() ? std::string() : local + "openmw.cfg",
           {user, local, user, std::string()}}};
}

std::vector<OpenMwInstall> systemOpenMwInstalls() {
  if constexpr (kBuiltForWindows) {
    // The install folder is not recorded anywhere we read; the user's file names the data
    // folders.
    return windowsOpenMwInstalls(under(environment("USERPROFILE"), "Documents", '\\'),
                                 std::string());
  } else {
    return linuxOpenMwInstalls(environment("HOME"), environment("XDG_CONFIG_HOME"),
                               environment("XDG_DATA_HOME"), "/etc/openmw/openmw.cfg");
  }
}

const OpenMwInstall* firstOpenMwInstall(FileSystem& fileSystem,
                                        const std::vector<OpenMwInstall>& installs) {
  for (const OpenMwInstall& install : installs) {
    if (fileSystem.exists(install.userConfig)) return &install;
  }
  return nullptr;
}

std::optional<OpenMwConfig> readOpenMwInstall(FileSystem& fileSystem,
                                              const std::vector<OpenMwInstall>& installs) {
  const OpenMwInstall* install = firstOpenMwInstall(fileSystem, installs);
  if (install == nullptr) return std::nullopt;
  std::vector<std::string> files;
  if (!install->globalConfig.empty()) files.push_back(install->globalConfig);
  files.push_back(install->userConfig);
  return readOpenMwConfig(fileSystem, files, install->tokens);
}

std::optional<OpenMwConfig> readOpenMwConfigFile(FileSystem& fileSystem, const std::string& file,
                                                 const std::vector<OpenMwInstall>& installs) {
  // Tested here because readOpenMwConfig skips an unreadable file and returns an empty
  // configuration; nullopt tells the caller that the file does not exist.
  if (!fileSystem.exists(file)) return std::nullopt;
  // The named file does not say which install it belongs to, so the first candidate's folders
  // stand for its tokens; with no candidates the tokens expand to nothing.
  const OpenMwTokens tokens = installs.empty() ? OpenMwTokens{} : installs.front().tokens;
  return readOpenMwConfig(fileSystem, {file}, tokens);
}

}  // namespace qs
