#include <windows.h>

#include <algorithm>

#include "platform/entry_search.h"

namespace qs {

std::vector<std::string> findEntries(const std::string& folder, std::string_view pattern) {
  // FindFirstFileA matches the pattern itself (short names too, as Windows always has); the
  // names are then put in the same order as everywhere else.
  std::string query = folder;
  query.push_back('\\');
  query.append(pattern);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(query.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::vector<std::string> names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return entryNameLess(a, b); });
  return names;
}

}  // namespace qs
