#pragma once
// A folder search over a MemoryFileSystem, for tests of the form and of qspatch that run on
// a machine held in memory.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_search.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/path_case.h"
#include "support/memory_file_system.h"

namespace qs::test {

// The folders of a MemoryFileSystem: every path prefix that ends before a separator of a
// file's path. `unlistable` folders are found but cannot be listed.
class MemoryFolderSearch final : public FolderSearch {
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

// Paths found as written: a machine in memory has no other case to find them in.
class AsWrittenPathCase final : public PathCase {
 public:
  std::string resolve(const std::string& path) override { return path; }
};

}  // namespace qs::test
