#include "control/form.h"

#include "module/module_index.h"
#include "module/reference_file.h"
#include "platform/file_system.h"

namespace qs {

TForm1::TForm1(Toolkit& toolkit, Services services)
    : lvdisplay(makeBookDisplayList()),
      lvpatch({"Plugin/Save", "Needs Patched"}, true),
      toolkit_(toolkit),
      services_(std::move(services)) {
  lvpatch.setVisible(false);
}

void TForm1::Antifreeze() { toolkit_.pumpEvents(); }

void TForm1::click(Button button) {
  if (!buttons.enabled(button)) return;
  switch (button) {
    case TBItem1: TBItem1Click(); break;
    case TBItem2: TBItem2Click(); break;
    case TBItem3: TBItem3Click(); break;
    case TBItem4: TBItem4Click(); break;
    case TBItem5: TBItem5Click(); break;
    case kButtonCount: break;
  }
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
