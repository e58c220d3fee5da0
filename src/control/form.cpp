#include "control/form.h"

#include "control/pumped_work.h"

#include "module/module_index.h"
#include "module/reference_file.h"
#include "patch/module_check.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace qs {

TForm1::TForm1(Toolkit& toolkit, Services services)
    : lvdisplay(makeBookDisplayList()),
      lvpatch({"Plugin/Save", "Needs Patched"}, true),
      toolkit_(toolkit),
      services_(std::move(services)) {
  lvpatch.setVisible(false);
}

void TForm1::Antifreeze() {
  toolkit_.pumpEvents();
}

void TForm1::letLastModuleGo() {
  SharedBytes last = std::move(lastModule_);
  // Smaller ones go faster than a thread starts; one still shared goes later, elsewhere.
  if (!last || last.use_count() > 1 || last->size() < kLetGoBesidePump) return;
  runBesidePump(toolkit_, [&](WindowCalls&) { last.reset(); });
}

void TForm1::click(Button button) {
  if (!buttons.enabled(button)) return;
  const Buttons::States before = buttons.states();
  // Scan and patch loops walk positions fixed when they start; the popup commands
  // must leave the tree and lvpatch alone while one runs.
  // A click handled inside another command's pump must not end that command's run.
  const bool wasRunning = running_;
  running_ = wasRunning || button == TBItem4 || button == TBItem5;
  try {
    switch (button) {
      case TBItem1:
        TBItem1Click();
        break;
      case TBItem2:
        TBItem2Click();
        break;
      case TBItem3:
        TBItem3Click();
        break;
      case TBItem4:
        TBItem4Click();
        break;
      case TBItem5:
        TBItem5Click();
        break;
      case kButtonCount:
        break;
    }
  } catch (const std::exception& error) {
    ModuleStream.close();
    buttons.restore(before);
    running_ = wasRunning;
    toolkit_.showError(error.what());
  }
  running_ = wasRunning;
}

CheckSteps TForm1::statusSteps(std::string_view action) {
  CheckSteps steps;
  steps.opened = [this, prefix = std::string(action)](std::string_view opened) {
    mxStatusBar1.setText(prefix + std::string(fileNamePart(opened)));
  };
  steps.indexed = [this] { mxStatusBar1.setProgressPosition(0); };
  return steps;
}

void TForm1::loadReferenceFile() {
  try {
    ModuleStream = ReadStream::openFile(services_.fileSystem, services_.referenceFile);
  } catch (const OpenError&) {
    toolkit_.showPlain("Error when loading data..");
    return;
  }
  Loaddat(ModuleStream, lvref, *this);
  ModuleStream.close();
}

}  // namespace qs
