#pragma once
// Runs qspatch in-process on string streams, as a test sees a run at the terminal, over
// the machine's services or over a file system held in memory.

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "platform/entry_search.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "support/fake_registry.h"
#include "support/memory_file_system.h"

namespace qs::test {

using Lines = std::vector<std::string>;

inline Lines linesOf(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct QspatchRun {
  int status;
  std::string out;
  std::string err;
  Lines lines() const { return linesOf(out); }
};

// `typed`: what the user types, when standard input is a terminal; none means no terminal.
inline QspatchRun runQspatch(const std::vector<std::string>& args, const cli::Services& services,
                             const std::optional<std::string>& typed = std::nullopt) {
  std::istringstream in(typed.value_or(""));
  std::ostringstream out;
  std::ostringstream err;
  cli::Streams io{in, out, err, typed.has_value()};
  const int status = cli::run(args, io, services);
  return {status, out.str(), err.str()};
}

inline QspatchRun runQspatch(const std::vector<std::string>& args,
                             const std::optional<std::string>& typed = std::nullopt) {
  return runQspatch(args, cli::systemServices(), typed);
}

// `name` in `folder` as qspatch joins them when it expands a folder.
inline std::string inFolder(std::string_view folder, std::string_view name) {
  return std::string(folder) + kPathSeparator + std::string(name);
}

// The folders of a MemoryFileSystem: every path prefix that ends before a separator of a
// file's path. `unlistable` folders are found but cannot be listed.
class MemoryFolderSearch final : public cli::FolderSearch {
 public:
  explicit MemoryFolderSearch(const MemoryFileSystem& files) : files_(files) {}
  std::set<std::string> unlistable;

  bool isFolder(const std::string& path) override {
    const std::string prefix = path + kPathSeparator;
    const std::vector<std::string> paths = files_.paths();
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& file) { return file.starts_with(prefix); });
  }
  std::vector<std::string> find(const std::string& folder, std::string_view pattern) override {
    if (unlistable.count(folder) != 0) throw FileError(folder, "Permission denied");
    const std::string prefix = folder + kPathSeparator;
    std::set<std::string> names;
    for (const std::string& file : files_.paths()) {
      if (!file.starts_with(prefix)) continue;
      const size_t end = file.find(kPathSeparator, prefix.size());
      const std::string name = file.substr(
          prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
      if (matchesPattern(name, pattern)) names.insert(name);
    }
    std::vector<std::string> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return entryNameLess(a, b); });
    return sorted;
  }

 private:
  const MemoryFileSystem& files_;
};

// Everything a verb touches, in memory: files, registry, folders, "/QSScripts.dat".
struct MemoryMachine {
  MemoryFileSystem files;
  FakeRegistry registry;
  MemoryFolderSearch folders{files};
  FileSystem* fileSystem = &files;  // what the verbs use (a FaultyFileSystem over `files`)

  cli::Services services() { return {*fileSystem, registry, folders, "/QSScripts.dat"}; }
  QspatchRun run(const std::vector<std::string>& args,
                 const std::optional<std::string>& typed = std::nullopt) {
    return runQspatch(args, services(), typed);
  }
};

}  // namespace qs::test
