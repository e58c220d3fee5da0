/*
 * Lists one folder, keeps the names that match and sorts them, since directory iteration has no
 * set order.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/entry_search.h"

namespace qs {

std::vector<std::string> findEntries(const std::string& folder, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "/" : folder, error);
  // A failed open skips the loop; a failed step ends it, and the names gathered so far are still
  // returned.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (matchesPattern(name, pattern)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return entryNameLess(a, b); });
  return names;
}

}  // namespace qs
