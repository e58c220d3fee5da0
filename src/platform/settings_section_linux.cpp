#include <string>

#include "platform/file_system.h"
#include "platform/path_case.h"
#include "platform/settings_section.h"

namespace qs {

std::vector<std::string> readSettingsFileSection(const std::string& path,
                                                 std::string_view section) {
  std::string bytes;
  try {
    const auto file = systemFileSystem().openRead(resolvePathCase(path));
    bytes.resize(static_cast<size_t>(file->size()));
    file->readAt(0, bytes.data(), bytes.size());
  } catch (const FileError&) {
    // As the Windows reader: a file that cannot be read has no sections.
    return {};
  }
  return readSettingsSection(bytes, section);
}

}  // namespace qs
