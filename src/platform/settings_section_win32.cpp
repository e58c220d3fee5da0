#include <windows.h>

#include "platform/settings_section.h"

namespace qs {

std::vector<std::string> readSettingsFileSection(const std::string& path,
                                                 std::string_view section) {
  const std::string name(section);
  std::string buffer(32 * 1024, '\0');
  DWORD length = 0;
  for (;;) {
    length = GetPrivateProfileSectionA(name.c_str(), buffer.data(),
                                       static_cast<DWORD>(buffer.size()), path.c_str());
    // A section that does not fit comes back cut, its length two short of the buffer's.
    if (length + 2 < buffer.size()) break;
    buffer.assign(buffer.size() * 2, '\0');
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < length) {
    const size_t end = buffer.find('\0', start);
    if (end == std::string::npos || end > length) break;
    lines.emplace_back(buffer, start, end - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace qs
