#include <exception>

#include "control/form.h"

namespace qs {

void TForm1::FormCreate() {
  // Every command needs the tree, the button states and the reference table, so a
  // registry that cannot be read is reported and start-up goes on without it.
  try {
    Getreg();
  } catch (const std::exception& error) {
    toolkit_.showError(error.what());
  }

  RootNode = TreeView1.add(nullptr, "TES Modules");
  RootNode->imageIndex = 1;
  RootNode->selectedIndex = 1;
  PluginsNode = TreeView1.add(RootNode, "Plugins");
  SavesNode = TreeView1.add(RootNode, "Saves");
  TreeView1.expand(RootNode);

  buttons.disable(TBItem4);
  buttons.disable(TBItem5);

  loadReferenceFile();
}

}  // namespace qs
