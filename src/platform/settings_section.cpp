#include "platform/settings_section.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path_case.h"

namespace qs {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Text up to the next line break; CR LF, LF and a lone CR all end a line.
std::string_view nextLine(std::string_view& rest) {
  const size_t end = rest.find_first_of("\r\n");
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

std::string entryOf(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::string(line);
  std::string entry(trimBlanks(line.substr(0, equals)));
  entry.push_back('=');
  entry.append(trimBlanks(line.substr(equals + 1)));
  return entry;
}

}  // namespace

std::vector<std::string> readSettingsSection(std::string_view fileBytes, std::string_view section) {
  // The game writes ANSI text; a UTF-8 mark from another editor must not hide the first section.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (fileBytes.starts_with(kUtf8Mark)) fileBytes.remove_prefix(kUtf8Mark.size());

  const std::string_view wanted = trimBlanks(section);
  std::vector<std::string> entries;
  bool inSection = false;
  bool found = false;
  while (!fileBytes.empty()) {
    const std::string_view line = trimBlanks(nextLine(fileBytes));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // Only the first section of the name counts; a later one of the same name adds nothing.
      if (found) break;
      const std::string_view name = line.substr(1, line.find(']') - 1);
      inSection = sameText(trimBlanks(name), wanted);
      found = inSection;
      continue;
    }
    if (inSection) entries.push_back(entryOf(line));
  }
  return entries;
}

std::vector<std::string> FileSettingsFiles::section(const std::string& path,
                                                    std::string_view name) {
  std::string bytes;
  try {
    const auto file = fileSystem_.openRead(pathCase_.resolve(path));
    bytes.resize(static_cast<size_t>(file->size()));
    file->readAt(0, bytes.data(), bytes.size());
  } catch (const FileError&) {
    // As the Windows reader: a file that cannot be read has no sections.
    return {};
  }
  return readSettingsSection(bytes, name);
}

namespace {
class SystemSettingsFiles final : public SettingsFiles {
 public:
  std::vector<std::string> section(const std::string& path, std::string_view name) override {
    return readSettingsFileSection(path, name);
  }
};
}  // namespace

SettingsFiles& systemSettingsFiles() {
  static SystemSettingsFiles files;
  return files;
}

}  // namespace qs
