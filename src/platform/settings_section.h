#pragma once
// One section of a settings (INI) file, as the Windows settings-file reader returns it: one
// entry per line of the section in file order, "key=value" with the blanks at the line's ends
// and around the first "=" removed, comment and empty lines left out.

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// The first section whose name matches `section` without regard to case; nothing when the
// text has no such section.
std::vector<std::string> readSettingsSection(std::string_view fileBytes, std::string_view section);

// The same, read from the file at `path`; nothing when the file cannot be read. On Linux a
// path that does not exist as written is looked for without regard to case.
std::vector<std::string> readSettingsFileSection(const std::string& path, std::string_view section);

class FileSystem;
class PathCase;

// The reader of settings files a machine has; tests read them from memory.
class SettingsFiles {
 public:
  virtual ~SettingsFiles() = default;
  // readSettingsFileSection's lines.
  virtual std::vector<std::string> section(const std::string& path, std::string_view name) = 0;
};
SettingsFiles& systemSettingsFiles();

// The reader over a file system, each path found through `pathCase`: Linux's, and the tests'.
class FileSettingsFiles final : public SettingsFiles {
 public:
  FileSettingsFiles(FileSystem& fileSystem, PathCase& pathCase)
      : fileSystem_(fileSystem), pathCase_(pathCase) {}
  std::vector<std::string> section(const std::string& path, std::string_view name) override;

 private:
  FileSystem& fileSystem_;
  PathCase& pathCase_;
};

}  // namespace qs
