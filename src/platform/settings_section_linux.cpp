/*
 * Reads the section through a FileSettingsFiles made for this one call over the system's file
 * system and path lookup.
 */
#include <string>

#include "platform/file_system.h"
#include "platform/path_case.h"
#include "platform/settings_section.h"

namespace qs {

std::vector<std::string> readSettingsFileSection(const std::string& path,
                                                 std::string_view section) {
  return FileSettingsFiles(systemFileSystem(), systemPathCase()).section(path, section);
}

}  // namespace qs
