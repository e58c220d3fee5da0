#pragma once
// The one way the control tests build a form: scripted dialogs and boxes, a fake registry
// whose install folder is a temporary folder, and a reference file there that lists one
// book model. Button states are written as five characters, "+" on and "0" off, in
// toolbar order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/form.h"
#include "platform/file_system.h"
#include "support/fake_registry.h"
#include "support/scripted_toolkit.h"
#include "support/temp_dir.h"

namespace qs::test {

// A module whose one book is listed in the harness's reference file: with
// `needsPatch` it lacks its script.
std::string moduleBytes(bool needsPatch);

std::string buttonPattern(const Buttons& buttons);
Buttons::States buttonStates(std::string_view pattern);
// `before` with every change of `change` applied; "-" keeps a button as it was.
std::string applyChange(std::string_view before, std::string_view change);

// The texts of a group's module nodes, in tree order.
std::vector<std::string> childTexts(const TreeNode* group);
// Every node's text by absolute index.
std::vector<std::string> nodeTexts(const ModuleTree& tree);
// lvpatch as "path|answer" lines in row order.
std::vector<std::string> patchRows(const ReportList& lvpatch);

class FormHarness {
 public:
  FormHarness();
  // A new form over these services, not started; `form` holds it.
  TForm1& make(FileSystem& fileSystem, std::string reference);
  // A new form over the machine's files and the harness's reference file, after FormCreate.
  void start();

  std::string install() const { return dir.path().string(); }
  // Writes a module into the install folder (or a sub-folder of it) and returns its path.
  std::string module(std::string_view name, bool needsPatch);
  // Adds paths through "Open File(s)", the dialog answering with them.
  void openFiles(std::vector<std::string> paths);

  TempDir dir;
  ScriptedToolkit toolkit;
  FakeRegistry registry;
  std::vector<OpenMwInstall> openMwInstalls;  // none: the player has no open engine
  std::string referencePath;
  std::unique_ptr<TForm1> form;
};

// A form with its fixed nodes only (no start-up, no reference file), over the machine's
// files or the given ones, for the tree and scan tests.
class FormFixture : public ::testing::Test {
 protected:
  explicit FormFixture(FileSystem& fileSystem = systemFileSystem())
      : form(h.make(fileSystem, std::string())) {
    form.buildFixedNodes();
  }

  TreeNode* addPlugin(const std::string& path) { return add(form.PluginsNode, path); }
  TreeNode* addSave(const std::string& path) { return add(form.SavesNode, path); }
  TreeNode* add(TreeNode* group, const std::string& path) {
    TreeNode* node = form.TreeView1.add(group, path);
    form.TreeView1.expand(group);
    return node;
  }
  std::vector<std::string> nodeTexts() const { return test::nodeTexts(form.TreeView1); }
  std::vector<std::string> patchRows() const { return test::patchRows(form.lvpatch); }

  FormHarness h;
  ScriptedToolkit& toolkit = h.toolkit;
  TForm1& form;
};

}  // namespace qs::test
