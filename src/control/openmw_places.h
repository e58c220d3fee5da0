#pragma once
// Where the open engine keeps its openmw.cfg files on each system: a global file beneath the
// user's own, which is read after it. Built from the environment's folders, so tests can use a
// fake home.

#include <optional>
#include <string>
#include <vector>

#include "control/openmw_config.h"

namespace qs {

class FileSystem;

// One installation of the engine: its user configuration, the global one read before it
// (empty when there is none to read), and what the path tokens stand for.
struct OpenMwInstall {
  std::string userConfig;
  std::string globalConfig;
  OpenMwTokens tokens;
};

// Linux: $XDG_CONFIG_HOME/openmw (default ~/.config/openmw) over /etc/openmw, then the Flatpak's
// own under ~/.var/app/org.openmw.OpenMW, whose global file lies inside the sandbox.
// An empty xdgConfigHome or xdgDataHome means the default under `home`.
std::vector<OpenMwInstall> linuxOpenMwInstalls(const std::string& home,
                                               const std::string& xdgConfigHome,
                                               const std::string& xdgDataHome,
                                               const std::string& globalConfig);
// Windows: Documents\My Games\OpenMW; the install folder's file where it is known.
std::vector<OpenMwInstall> windowsOpenMwInstalls(const std::string& documents,
                                                 const std::string& installFolder);

// This machine's, from its environment; in order of preference.
std::vector<OpenMwInstall> systemOpenMwInstalls();

// The first of `installs` whose user configuration exists; null when none does.
const OpenMwInstall* firstOpenMwInstall(FileSystem& fileSystem,
                                        const std::vector<OpenMwInstall>& installs);

// The first of `installs` whose user configuration exists, global and user file read.
std::optional<OpenMwConfig> readOpenMwInstall(FileSystem& fileSystem,
                                              const std::vector<OpenMwInstall>& installs);

// One named file alone (--openmw-config), its tokens as the first install has them; nothing
// when it does not exist.
std::optional<OpenMwConfig> readOpenMwConfigFile(FileSystem& fileSystem, const std::string& file,
                                                 const std::vector<OpenMwInstall>& installs);

}  // namespace qs
