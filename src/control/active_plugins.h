#pragma once
// The game's active plugins as "Open Active Plugins" finds them (Getini): the section
// "Game Files" of Morrowind.ini in the install folder, each line taken by its characters at
// positions 10 to 13, masters left out, no duplicate test. The form and qspatch both use it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/path_case.h"

namespace qs {

class FileSystem;
class Registry;

// The module name that one line of the section gives: the rest of the line after the last
// "=" among positions 10, 11, 12 and 13 (counted from 1); nothing when none of them holds "="
// or the line ends in ".esm" in any case of A-Z.
std::optional<std::string> activePluginName(std::string_view line);

// installPath + "\Data Files\" + name for each line that gives a name, in the lines' order,
// with the platform's separator; on Linux each name turned from the game's `codePage` into
// the host's file name as Wine turns it, and each path found without case where it can be.
std::vector<std::string> activePluginPaths(std::string_view installPath,
                                           const std::vector<std::string>& sectionLines,
                                           CodePage codePage,
                                           PathCase& pathCase = systemPathCase());

// The same for the lines of installPath + "\Morrowind.ini". An empty install path means the
// root of the current drive; a missing file or section gives no paths.
std::vector<std::string> activePluginPaths(std::string_view installPath, CodePage codePage);

// The lines of installPath + "\Morrowind.ini"'s section "Game Files", the file found as the
// window finds it; throws FileError when it cannot be read (missing, a folder, a FIFO...),
// where the window's reader sees no section.
std::vector<std::string> gameFilesLines(FileSystem& fileSystem, std::string_view installPath,
                                        PathCase& pathCase = systemPathCase());

// With the install folder that Getreg reads from `registry` (empty when there is no key) and
// the registry's code page. Throws RegistryError when the value is not text.
std::vector<std::string> activePluginPaths(Registry& registry);

// The code page of the game's texts: the one the registry's ACP names, else Windows-1252.
CodePage gameCodePage(Registry& registry);
// The code page the registry's ACP names; nothing where there is no prefix (or no ACP).
std::optional<CodePage> registryCodePage(Registry& registry);

}  // namespace qs
