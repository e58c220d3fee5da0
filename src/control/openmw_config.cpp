#include "control/openmw_config.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace qs {

namespace {

std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// As the engine reads a path: a quoted one ends at its closing quote (the rest of the line is
// dropped), "&" taking the next character as it is; an unquoted one is taken whole.
std::string unquotePath(std::string_view value) {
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

std::string expandTokens(std::string path, const OpenMwTokens& tokens) {
  static constexpr std::string_view kUserData = "?userdata?";
  static constexpr std::string_view kLocal = "?local?";
  if (startsWith(path, kUserData)) return tokens.userData + path.substr(kUserData.size());
  if (startsWith(path, kLocal)) return tokens.local + path.substr(kLocal.size());
  return path;
}

// A folder that ends in a separator (as "?userdata?" gives it) gets no second one.
std::string inFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (endsInSeparator(folder)) return std::string(folder) + std::string(name);
  return joinPath(folder, name);
}

// Each data folder listed once, however many entries are looked up in it.
class FolderListings {
 public:
  // The entry of `folder` named `name`: the exact name when there is one, else the first in
  // byte order that matches without case.
  std::optional<std::string> find(const std::string& folder, std::string_view name) {
    const std::vector<std::string>& entries = listing(folder);
    std::optional<std::string> best;
    for (const std::string& entry : entries) {
      if (entry == name) return entry;
      if (sameText(entry, name) && (!best || entry < *best)) best = entry;
    }
    return best;
  }

 private:
  const std::vector<std::string>& listing(const std::string& folder) {
    auto [at, added] = listings_.try_emplace(folder);
    if (!added) return at->second;
    std::error_code error;
    std::filesystem::directory_iterator entries(std::filesystem::path(folder), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
      std::error_code kindError;
      if (entries->is_directory(kindError)) continue;
      at->second.push_back(entries->path().filename().string());
    }
    return at->second;
  }

  std::map<std::string, std::vector<std::string>> listings_;
};

}  // namespace

std::vector<std::string> OpenMwConfig::dataFolders() const {
  std::vector<std::string> folders = data;
  if (dataLocal) folders.push_back(*dataLocal);
  return folders;
}

OpenMwFile parseOpenMwFile(std::string_view text, const OpenMwTokens& tokens) {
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
      file.data.push_back(expandTokens(unquotePath(value), tokens));
    } else if (key == "data-local") {
      file.dataLocal = expandTokens(unquotePath(value), tokens);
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
  for (const std::string& name : config.content) {
    const bool repeated =
        std::any_of(files.begin(), files.end(),
                    [&](const OpenMwContentFile& file) { return file.name == name; });
    if (repeated) continue;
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
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot);
  return sameText(extension, ".esp") || sameText(extension, ".omwaddon");
}

std::vector<std::string> openMwPluginPaths(const OpenMwConfig& config) {
  std::vector<std::string> paths;
  for (OpenMwContentFile& file : resolveOpenMwContent(config)) {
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
    layerOpenMwFile(config, parseOpenMwFile(text, tokens));
  }
  return config;
}

}  // namespace qs
