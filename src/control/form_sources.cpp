#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/active_plugins.h"
#include "control/form.h"
#include "module/record_access.h"
#include "platform/ansi_order.h"
#include "platform/entry_search.h"
#include "platform/file_system.h"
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

}  // namespace

void TForm1::Getreg() {
  // The code page lives in its own key: a prefix without the game's key still has one.
  useCodePage(registryCodePage(services_.registry)
                  .value_or(contentListCodePage_.value_or(kDefaultCodePage)));
  const std::optional<std::string> installed = services_.registry.installedPath();
  if (!installed) return;
  InstallPath = *installed;
  folderDialogFolder = InstallPath;
  openDialogFolder = InstallPath;
}

void TForm1::useCodePage(CodePage codePage) {
  GameCodePage = codePage;
  const std::optional<CodePage> before = ansiOrder();
  setAnsiOrder(codePage);
  if (ansiOrder() != before && !lvref.rows.empty()) loadReferenceFile();
}

bool TForm1::addModule(TreeNode* group, const std::string& path) {
  if (IsDuplicateName(ModuleTree::firstChild(group), path, true)) return false;
  TreeView1.add(group, path);
  TreeView1.expand(group);
  return true;
}

void TForm1::TBItem1Click() {
  const std::optional<std::vector<std::string>> files = toolkit_.openFiles(openDialogFolder);
  if (files) addChosenFiles(*files);
}

void TForm1::addChosenFiles(const std::vector<std::string>& files) {
  for (const std::string& path : files) {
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

void TForm1::addHandedPaths(const std::vector<std::string>& paths) {
  if (paths.empty() || !buttons.enabled(TBItem1)) return;
  const Buttons::States before = buttons.states();
  try {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
      bool isFolder = false;
      try {
        isFolder = services_.fileSystem.status(path).isDirectory;
      } catch (const FileError&) {
        // Not there: added as a file, so that the scan says it cannot be read.
      }
      if (isFolder) {
        populateFrom(path);
      } else {
        files.push_back(path);
      }
    }
    if (!files.empty()) addChosenFiles(files);
  } catch (const std::exception& error) {
    buttons.restore(before);
    toolkit_.showError(error.what());
  }
}

void TForm1::Populate() {
  populateFrom(folderDialogFolder);
}

void TForm1::populateFrom(const std::string& folder) {
  std::vector<std::string> names;
  try {
    names = services_.folders.find(folder, "*.es*");
  } catch (const FileError&) {
    // A folder that cannot be listed holds no modules to add.
  }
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
    if (addModule(group, joinPath(folder, name))) {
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
  if (InstallPath.empty() && addOpenMwPlugins()) return;
  // No duplicate test here: a plugin listed twice, or already in the tree, goes in again.
  const std::vector<std::string> lines =
      services_.settingsFiles.section(joinPath(InstallPath, "Morrowind.ini"), "Game Files");
  activeList_ = ActiveList{InstallPath, std::nullopt,
                           activePluginPaths(InstallPath, lines, GameCodePage, services_.pathCase)};
  for (const std::string& path : activeList_->plugins) TreeView1.add(PluginsNode, path);
  TreeView1.expand(PluginsNode);
}

}  // namespace qs
