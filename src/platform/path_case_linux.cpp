/*
 * Rebuilds a path from left to right, looking up each part in the folder resolved so far, so a
 * later lookup opens that folder by its real name. A path that exists as written returns at once,
 * with no directory read.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/ascii.h"
#include "platform/path_case.h"

namespace qs {

namespace {

bool existsAsWritten(const std::string& path) {
  struct stat info {};
  // lstat does not follow a final link, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> entryMatching(const std::string& folder, std::string_view part) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  std::optional<std::string> best;
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    // Directory entries come in no fixed order, so the least name in byte order wins: Data before
    // data.
    if (sameText(name, part) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

}  // namespace

std::string resolvePathCase(const std::string& path) {
  if (path.empty() || existsAsWritten(path)) return path;
  std::string resolved;
  size_t start = 0;
  if (path.front() == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, end - start);
    const bool last = end == path.size();
    // Empty parts (doubled or trailing slashes) and . or .. stand as they are.
    if (!part.empty() && part != "." && part != "..") {
      std::string candidate = resolved + std::string(part);
      if (!existsAsWritten(candidate)) {
        const std::optional<std::string> match = entryMatching(resolved, part);
        // With only /Mods on disk, /mods/Data/a.esp stops here at start 6 and gives /Mods/ plus
        // Data/a.esp.
        if (!match) return resolved + path.substr(start);
        candidate = resolved + *match;
      }
      resolved = std::move(candidate);
    } else {
      resolved.append(part);
    }
    if (last) break;
    resolved.push_back('/');
    start = end + 1;
  }
  return resolved;
}

}  // namespace qs
