#pragma once
// A started form over a temporary folder: scripted dialogs and boxes, a fake registry
// whose install folder is that folder, and a reference file that lists one book model.
// Button states are written as five characters, "+" on and "0" off, in toolbar order.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/form.h"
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

class FormHarness {
 public:
  FormHarness();
  // Constructs the form and runs FormCreate.
  void start();

  std::string install() const { return dir.path().string(); }
  // Writes a module into the install folder (or a sub-folder of it) and returns its path.
  std::string module(std::string_view name, bool needsPatch);
  // Adds paths through "Open File(s)", the dialog answering with them.
  void openFiles(std::vector<std::string> paths);

  TempDir dir;
  ScriptedToolkit toolkit;
  FakeRegistry registry;
  std::string referencePath;
  std::unique_ptr<TForm1> form;
};

}  // namespace qs::test
