#pragma once
// The master a patched plugin gains: the rewrite names the script reference file's master in
// the plugin's header, and the plugin then loads only where that master can be loaded too. For
// plugins that came from a load list, these say what is missing and what to do, as one text
// that qspatch prints and the window shows; nothing when all is in place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/openmw_config.h"
#include "module/tables.h"

namespace qs {

class FileSystem;
class PathCase;

// The master that the reference file's leading block names (its MAST), or nothing.
std::optional<std::string> referenceMaster(const RefTable& lvref);

// The game's own engine loads a plugin's masters by itself, from its Data Files folder: the
// master must be there (being listed in Morrowind.ini is not needed).
std::optional<std::string> gameMasterWarning(FileSystem& fileSystem, PathCase& pathCase,
                                             std::string_view installPath, std::string_view master,
                                             const std::vector<std::string>& patchedPlugins);

// The open engine refuses to start unless the content list names the master before each plugin
// that asks for it (names compared without ASCII case, as it compares them) and one of the
// data folders holds it.
std::optional<std::string> openMwMasterWarning(const OpenMwConfig& config, std::string_view master,
                                               const std::vector<std::string>& patchedPlugins);

}  // namespace qs
