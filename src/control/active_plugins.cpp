/*
 * Turns the "Game Files" section of Morrowind.ini into the paths of the active plugins. The
 * overloads of activePluginPaths narrow step by step: the registry gives the install folder and
 * code page, these give the section's lines, and each line goes through activePluginName to a path
 * under Data Files. gameFilesLines is the other way to get the lines, for a caller that must learn
 * of an unreadable file.
 */
#include "control/active_plugins.h"

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/path_case.h"
#include "platform/registry.h"
#include "platform/settings_section.h"

namespace qs {

std::optional<std::string> activePluginName(std::string_view line) {
  // Made for "GameFileN=" keys of 9 to 12 characters; a later "=" among the four decides.
  std::optional<size_t> equals;
  // "GameFile10=A.esp" has its "=" at index 10 and gives "A.esp"; a line of nine characters or
  // fewer never enters the loop.
  for (size_t position = 9; position <= 12 && position < line.size(); ++position) {
    if (line[position] == '=') equals = position;
  }
  // The length test comes first because substr would throw on a line shorter than four characters.
  const bool master = line.size() >= 4 && sameText(line.substr(line.size() - 4), ".esm");
  if (!equals || master) return std::nullopt;
  return std::string(line.substr(*equals + 1));
}

std::vector<std::string> activePluginPaths(std::string_view installPath,
                                           const std::vector<std::string>& sectionLines,
                                           CodePage codePage, PathCase& pathCase) {
  const std::string dataFiles = joinPath(installPath, "Data Files");
  std::vector<std::string> paths;
  for (const std::string& line : sectionLines) {
    if (const std::optional<std::string> name = activePluginName(line)) {
      // The install folder comes from the registry in the host's encoding already; only
      // the ini's names are in the game's code page.
      paths.push_back(pathCase.resolve(joinPath(dataFiles, hostFileName(*name, codePage))));
    }
  }
  return paths;
}

std::vector<std::string> activePluginPaths(std::string_view installPath, CodePage codePage) {
  return activePluginPaths(
      installPath, readSettingsFileSection(joinPath(installPath, "Morrowind.ini"), "Game Files"),
      codePage);
}

std::vector<std::string> gameFilesLines(FileSystem& fileSystem, std::string_view installPath,
                                        PathCase& pathCase) {
  const auto file = fileSystem.openRead(pathCase.resolve(joinPath(installPath, "Morrowind.ini")));
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  file->readAt(0, bytes.data(), bytes.size());
  return readSettingsSection(bytes, "Game Files");
}

std::vector<std::string> activePluginPaths(Registry& registry) {
  return activePluginPaths(registry.installedPath().value_or(std::string()),
                           gameCodePage(registry));
}

CodePage gameCodePage(Registry& registry) {
  return registryCodePage(registry).value_or(kDefaultCodePage);
}

std::optional<CodePage> registryCodePage(Registry& registry) {
  const std::optional<std::string> acp = registry.ansiCodePage();
  // Empty in two cases: there is no ACP, or codePageOfAcp knows no page for it. gameCodePage turns
  // both into the default.
  return acp ? codePageOfAcp(*acp) : std::nullopt;
}

}  // namespace qs
