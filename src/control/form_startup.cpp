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

  buildFixedNodes();

  buttons.disable(TBItem4);
  buttons.disable(TBItem5);

  loadReferenceFile();
}

}  // namespace qs
