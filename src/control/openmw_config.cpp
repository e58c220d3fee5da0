#include "control/openmw_config.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/this_system.h"

namespace qs {

namespace {

std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// As the engine reads a path: a quoted one ends at its closing quote (the rest of the line is
// dropped), "&" taking the next character as it is; an unquoted one is taken whole.
std::string unquotePath(std::string_view value) {
  // For example "a&&b" in quotes gives a&b. Without a closing quote the value runs to its end, and
  // an "&" that is the very last character is kept.
  if (value.empty() || value.front() != '"') return std::string(value);
  std::string path;
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') break;
    if (c == '&' && i + 1 < value.size()) {
      path += value[++i];
    } else {
      path += c;
    }
  }
  return path;
}

bool isSeparator(char c) {
  return c == '/' || (kBuiltForWindows && c == '\\');
}

[[maybe_unused]] bool hasDrive(std::string_view path) {  // used by the Windows build alone
  return path.size() >= 2 && path[1] == ':' && lowerAscii(path[0]) >= 'a' &&
         lowerAscii(path[0]) <= 'z';
}

// `base` / `path` as the engine's std::filesystem joins them: an absolute path stands alone; on
// Windows one from the root of a drive ("\\Mods") keeps the drive of `base`.
std::string joinedAsEngine(std::string_view base, std::string_view path) {
  const bool rooted = !path.empty() && isSeparator(path[0]);
  if constexpr (kBuiltForWindows) {
    if (hasDrive(path) || (rooted && path.size() >= 2 && isSeparator(path[1]))) {
      return std::string(path);
    }
    if (rooted) {
      return std::string(hasDrive(base) ? base.substr(0, 2) : std::string_view()) +
             std::string(path);
    }
  } else if (rooted) {
    return std::string(path);
  }
  if (base.empty()) return std::string(path);
  std::string joined(base);
  if (!endsInSeparator(base)) joined += kPathSeparator;
  return joined.append(path);
}

// Where a path value of the file in `folder` points; nothing where the engine drops it.
std::optional<std::string> resolvePath(std::string_view path, const OpenMwTokens& tokens,
                                       std::string_view folder) {
  if (path.empty() || path.front() != '?') return joinedAsEngine(folder, path);
  const size_t close = path.find('?', 1);
  if (close == std::string_view::npos) return std::string(path);  // no token: taken as it is
  const std::string_view token = path.substr(0, close + 1);
  const std::string_view rest = path.substr(close + 1);
  const std::string* tokenFolder = nullptr;
  if (token == "?userdata?") tokenFolder = &tokens.userData;
  if (token == "?local?") tokenFolder = &tokens.local;
  if (token == "?userconfig?") tokenFolder = &tokens.userConfig;
  if (token == "?global?") tokenFolder = &tokens.global;
  if (tokenFolder == nullptr || tokenFolder->empty()) return std::nullopt;
  return rest.empty() ? *tokenFolder : joinedAsEngine(*tokenFolder, rest);
}

// A folder that ends in a separator (as "?userdata?" gives it) gets no second one.
std::string inFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (endsInSeparator(folder)) return std::string(folder) + std::string(name);
  return joinPath(folder, name);
}

std::string foldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = lowerAscii(c);
  return folded;
}

// Each data folder listed once, however many entries are looked up in it, and looked up by
// name without a pass over its entries: a long content list over a large folder stays linear.
class FolderListings {
 public:
  // The entry of `folder` named `name`: the exact name when there is one, else the first in
  // byte order that matches without case.
  std::optional<std::string> find(const std::string& folder, std::string_view name) {
    const Listing& entries = listing(folder);
    if (entries.exact.contains(std::string(name))) return std::string(name);
    const auto folded = entries.byFoldedName.find(foldedName(name));
    if (folded == entries.byFoldedName.end()) return std::nullopt;
    return folded->second;
  }

 private:
  struct Listing {
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> byFoldedName;  // the first in byte order
  };

  const Listing& listing(const std::string& folder) {
    auto [at, added] = listings_.try_emplace(folder);
    if (!added) return at->second;
    Listing& entries = at->second;
    std::error_code error;
    std::filesystem::directory_iterator listed(std::filesystem::path(folder), error);
    for (; !error && listed != std::filesystem::directory_iterator(); listed.increment(error)) {
      std::error_code kindError;
      if (listed->is_directory(kindError)) continue;
      std::string name = listed->path().filename().string();
      auto [best, first] = entries.byFoldedName.try_emplace(foldedName(name), name);
      if (!first && name < best->second) best->second = name;
      entries.exact.insert(std::move(name));
    }
    return entries;
  }

  std::map<std::string, Listing> listings_;
};

}  // namespace

std::vector<std::string> OpenMwConfig::dataFolders() const {
  std::vector<std::string> folders = data;
  if (dataLocal && !dataLocal->empty()) folders.push_back(*dataLocal);
  return folders;
}

OpenMwFile parseOpenMwFile(std::string_view text, const OpenMwTokens& tokens,
                           std::string_view folder) {
  OpenMwFile file;
  bool inSection = false;  // keys after a [section] are that section's, none of ours
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimBlanks(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inSection = true;
      continue;
    }
    const size_t equals = line.find('=');
    if (inSection || equals == std::string_view::npos) continue;
    const std::string_view key = trimBlanks(line.substr(0, equals));
    const std::string_view value = trimBlanks(line.substr(equals + 1));
    if (key == "content") {
      file.content.emplace_back(value);
    } else if (key == "data") {
      if (std::optional<std::string> path = resolvePath(unquotePath(value), tokens, folder)) {
        file.data.push_back(std::move(*path));
      }
    } else if (key == "data-local") {
      // Dropped, it still hides a data-local of the files beneath.
      file.dataLocal = resolvePath(unquotePath(value), tokens, folder).value_or(std::string());
    } else if (key == "encoding") {
      if (const std::optional<CodePage> named = codePageNamed(value)) file.encoding = named;
    } else if (key == "replace") {
      if (value == "data") file.replaceData = true;
      if (value == "content") file.replaceContent = true;
      if (value == "data-local") file.replaceDataLocal = true;
    }
  }
  return file;
}

void layerOpenMwFile(OpenMwConfig& config, const OpenMwFile& file) {
  if (file.replaceData) config.data.clear();
  if (file.replaceContent) config.content.clear();
  if (file.replaceDataLocal) config.dataLocal.reset();
  config.data.insert(config.data.end(), file.data.begin(), file.data.end());
  config.content.insert(config.content.end(), file.content.begin(), file.content.end());
  if (file.dataLocal) config.dataLocal = file.dataLocal;
  if (file.encoding) config.encoding = file.encoding;
}

std::vector<OpenMwContentFile> resolveOpenMwContent(const OpenMwConfig& config) {
  const std::vector<std::string> folders = config.dataFolders();
  FolderListings listings;
  // The global file's data-local often names a folder that was never made.
  std::optional<std::string> missingFolder;
  for (auto folder = folders.rbegin(); folder != folders.rend() && !missingFolder; ++folder) {
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(*folder), error))
      missingFolder = *folder;
  }
  if (!missingFolder && !folders.empty()) missingFolder = folders.back();
  std::vector<OpenMwContentFile> files;
  std::unordered_set<std::string_view> taken;
  for (const std::string& name : config.content) {
    if (!taken.insert(name).second) continue;
    OpenMwContentFile file{name, missingFolder ? inFolder(*missingFolder, name) : name, false};
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      if (const std::optional<std::string> entry = listings.find(*folder, name)) {
        file.path = inFolder(*folder, *entry);
        file.found = true;
        break;
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

bool isOpenMwPlugin(std::string_view name) {
  // The last dot decides, so "w.esp.bak" is not a plugin.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot);
  return sameText(extension, ".esp") || sameText(extension, ".omwaddon");
}

std::vector<std::string> openMwPluginPaths(const OpenMwConfig& config) {
  std::vector<std::string> paths;
  for (OpenMwContentFile& file : resolveOpenMwContent(config)) {
    // Only the name is tested, so a plugin found in no folder is still returned, with its fallback
    // path.
    if (isOpenMwPlugin(file.name)) paths.push_back(std::move(file.path));
  }
  return paths;
}

OpenMwConfig readOpenMwConfig(FileSystem& fileSystem, const std::vector<std::string>& files,
                              const OpenMwTokens& tokens) {
  OpenMwConfig config;
  for (const std::string& path : files) {
    std::string text;
    try {
      const auto input = fileSystem.openRead(path);
      text.resize(static_cast<size_t>(input->size()));
      input->readAt(0, text.data(), text.size());
    } catch (const FileError&) {
      continue;
    }
    layerOpenMwFile(config, parseOpenMwFile(text, tokens, folderPart(path)));
  }
  return config;
}

}  // namespace qs
