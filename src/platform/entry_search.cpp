#include "platform/entry_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ascii.h"
#include "platform/file_system.h"

namespace qs {

namespace {

class SystemFolderSearch final : public FolderSearch {
 public:
  bool isFolder(const std::string& path) override {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  }
  std::vector<std::string> find(const std::string& folder, std::string_view pattern) override {
    // findEntries gives no names for a folder it cannot read; this says so instead. The
    // empty folder, the root, is findEntries' own to find.
    std::error_code error;
    if (!folder.empty()) {
      const std::filesystem::directory_iterator probe(folder, error);
      if (error) throw FileError(folder, error.message());
    }
    return findEntries(folder, pattern);
  }
  std::vector<std::string> findFiles(const std::string& folder, std::string_view pattern) override {
    if (folder.empty()) return FolderSearch::findFiles(folder, pattern);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw FileError(folder, error.message());
    std::vector<std::string> names;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
      std::string name = entries->path().filename().string();
      if (!matchesPattern(name, pattern)) continue;
      // The listing's own type; only a link, or a file system that gives none, costs a call.
      std::error_code kind;
      if (!entries->is_directory(kind)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return entryNameLess(a, b); });
    return names;
  }
};

// Length of the character at the start of `text`: a whole UTF-8 sequence, else one byte.
size_t characterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  if (length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
  size_t n = 0;
  size_t p = 0;
  // Where the last "*" was and how much of the name it has taken: on a mismatch it takes
  // one character more, so a name is walked once per star at most, never exponentially.
  size_t starPattern = std::string_view::npos;
  size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      n += characterLength(name.substr(n));
      ++p;
      continue;
    }
    if (p < pattern.size() && lowerAscii(pattern[p]) == lowerAscii(name[n])) {
      ++n;
      ++p;
      continue;
    }
    if (starPattern == std::string_view::npos) return false;
    starName += characterLength(name.substr(starName));
    n = starName;
    p = starPattern;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool entryNameLess(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(lowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(lowerAscii(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> FolderSearch::findFiles(const std::string& folder,
                                                 std::string_view pattern) {
  std::vector<std::string> names = find(folder, pattern);
  std::erase_if(names, [&](const std::string& name) {
    return isFolder((std::filesystem::path(folder) / name).string());
  });
  return names;
}

FolderSearch& systemFolderSearch() {
  static SystemFolderSearch search;
  return search;
}

}  // namespace qs
