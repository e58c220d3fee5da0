#pragma once
// A form over the scripted toolkit and the machine's files, its tree built, for the tree
// and scan tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/form.h"
#include "platform/file_system.h"
#include "support/fake_registry.h"
#include "support/scripted_toolkit.h"

namespace qs::test {

class FormFixture : public ::testing::Test {
 protected:
  explicit FormFixture(FileSystem& fileSystem = systemFileSystem())
      : form(toolkit, Services{fileSystem, registry, std::string()}) {
    form.buildFixedNodes();
  }

  TreeNode* addPlugin(const std::string& path) { return add(form.PluginsNode, path); }
  TreeNode* addSave(const std::string& path) { return add(form.SavesNode, path); }
  TreeNode* add(TreeNode* group, const std::string& path) {
    TreeNode* node = form.TreeView1.add(group, path);
    form.TreeView1.expand(group);
    return node;
  }

  // Every node's text by absolute index.
  std::vector<std::string> nodeTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < form.TreeView1.count(); ++i)
      texts.push_back(form.TreeView1.nodeAt(i)->text);
    return texts;
  }

  // lvpatch as "path|answer" lines in row order.
  std::vector<std::string> patchRows() const {
    std::vector<std::string> rows;
    for (size_t r = 0; r < form.lvpatch.rowCount(); ++r) {
      rows.push_back(std::string(form.lvpatch.cell(r, 0)) + "|" +
                     std::string(form.lvpatch.cell(r, 1)));
    }
    return rows;
  }

  ScriptedToolkit toolkit;
  FakeRegistry registry;
  TForm1 form;
};

}  // namespace qs::test
