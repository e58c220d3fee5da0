#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "control/form.h"
#include "module/record_access.h"
#include "platform/path.h"
#include "platform/registry.h"

namespace qs {

namespace {

constexpr int kFixedNodeCount = 3;

// The extension as the open-file dialog's paths give it: from the last "." of the
// file-name part to the end, empty when there is none.
std::string_view extensionOf(std::string_view path) {
  const std::string_view name = fileNamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// A search result is classified by its name's last four characters, so "w.esp.bak"
// is not a plugin and a name shorter than four characters is compared whole.
std::string_view lastFour(std::string_view name) {
  return name.size() <= 4 ? name : name.substr(name.size() - 4);
}

// Stand-in until the platform's pattern search lands: the names in `folder` that match
// "*.es*" without case, in the order of their case-folded names.
std::vector<std::string> findModuleEntries(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path where(folder.empty() ? std::string("/") : folder);
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(where, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (folded.find(".es") != std::string::npos) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Stand-in until the platform's settings-file reader lands: the "key=value" lines of
// the first [Game Files] section.
std::vector<std::string> gameFilesLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  bool inSection = false;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      if (inSection) break;
      inSection = sameText(line, "[Game Files]");
      continue;
    }
    if (inSection && !line.empty() && line.front() != ';') lines.push_back(line);
  }
  return lines;
}

// Stand-in until the shared line rules land: the name after the last "=" among the
// line's characters 10 to 13 (counted from 1); nothing for a master or a line
// without "=" there.
std::optional<std::string> activePluginName(std::string_view line) {
  std::optional<std::string> name;
  for (size_t at = 9; at <= 12 && at < line.size(); ++at) {
    if (line[at] == '=') name = std::string(line.substr(at + 1));
  }
  if (name && sameText(lastFour(line), ".esm")) return std::nullopt;
  return name;
}

}  // namespace

void TForm1::Getreg() {
  const std::optional<std::string> installed = services_.registry.installedPath();
  if (!installed) return;
  InstallPath = *installed;
  folderDialogFolder = InstallPath;
  openDialogFolder = InstallPath;
}

bool TForm1::addModule(TreeNode* group, const std::string& path) {
  if (IsDuplicateName(ModuleTree::firstChild(group), path, true)) return false;
  TreeView1.add(group, path);
  TreeView1.expand(group);
  return true;
}

void TForm1::TBItem1Click() {
  const std::optional<std::vector<std::string>> files = toolkit_.openFiles(openDialogFolder);
  if (!files) return;
  for (const std::string& path : *files) {
    const std::string_view extension = extensionOf(path);
    if (sameText(extension, ".esp")) {
      addModule(PluginsNode, path);
    } else if (sameText(extension, ".ess")) {
      addModule(SavesNode, path);
    }
  }
  buttons.enable(TBItem4);
  buttons.disable(TBItem5);
  lvpatch.clear();
  lvdisplay.clear();
}

void TForm1::TBItem2Click() {
  Getreg();
  // The outcome is not consulted: after a cancel the folder it started in is searched.
  toolkit_.browseFolder(folderDialogFolder);
  Populate();
  folderDialogFolder.clear();
}

void TForm1::Populate() {
  const std::vector<std::string> names = findModuleEntries(folderDialogFolder);
  if (names.empty()) {
    buttons.disable(TBItem5);
    return;
  }
  for (const std::string& name : names) {
    const std::string_view ending = lastFour(name);
    TreeNode* group = nullptr;
    if (sameText(ending, ".esp")) {
      group = PluginsNode;
    } else if (sameText(ending, ".ess")) {
      group = SavesNode;
    } else {
      continue;
    }
    if (addModule(group, joinPath(folderDialogFolder, name))) {
      buttons.enable(TBItem4);
      buttons.disable(TBItem5);
      lvpatch.clear();
      lvdisplay.clear();
    }
  }
}

void TForm1::TBItem3Click() {
  Getini();
  buttons.disable(TBItem3);
  buttons.enable(TBItem4);
  buttons.disable(TBItem5);
  if (TreeView1.count() == kFixedNodeCount) {
    buttons.enable(TBItem3);
    buttons.disable(TBItem4);
  }
  lvpatch.clear();
  lvdisplay.clear();
}

void TForm1::Getini() {
  const std::string dataFiles = joinPath(InstallPath, "Data Files");
  for (const std::string& line : gameFilesLines(joinPath(InstallPath, "Morrowind.ini"))) {
    // No duplicate test here: a plugin listed twice, or already in the tree, goes in again.
    if (const std::optional<std::string> name = activePluginName(line)) {
      TreeView1.add(PluginsNode, joinPath(dataFiles, *name));
    }
  }
  TreeView1.expand(PluginsNode);
}

}  // namespace qs
