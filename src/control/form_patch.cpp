#include <string>
#include <vector>

#include "control/form.h"
#include "module/module_index.h"
#include "patch/rewriter.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace qs {

namespace {

std::string unchanged(std::string_view name, Refusal refusal) {
  return std::string(name) + " was left unchanged: " + std::string(refusalReason(refusal));
}

}  // namespace

void TForm1::TBItem5Click() {
  lvdisplay.setVisible(false);
  lvpatch.setVisible(true);
  const size_t rows = lvpatch.rowCount();
  std::vector<std::string> modules;
  for (size_t row = 0; row < rows; ++row) {
    if (lvpatch.cell(row, 1) == "Yes") modules.emplace_back(lvpatch.cell(row, 0));
  }
  OncePerRun once(services_.fileSystem, modules);
  int patched = 0;
  for (size_t row = 0; row < rows && !closeRequested_; ++row) {
    if (lvpatch.cell(row, 1) != "Yes") continue;
    PatchIndex = static_cast<int>(row);
    if (!once.claim(std::string(lvpatch.cell(row, 0)))) continue;
    if (Scan2() && Save()) ++patched;
  }
  if (!closeRequested_ && patched > 0) {
    toolkit_.showInformation(std::to_string(patched) +
                             " module(s) have been patched.\r\rClick the \"Scan Modules\" button "
                             "again if you wish to check these modules have been patched "
                             "correctly.");
  }
  buttons.enable(TBItem1);
  buttons.enable(TBItem2);
  buttons.enable(TBItem3);
  buttons.enable(TBItem4);
  buttons.disable(TBItem5);
}

bool TForm1::Scan2() {
  patchSeen_.reset();
  const std::string path(lvpatch.cell(static_cast<size_t>(PatchIndex), 0));
  ModuleSnapshot seen;
  try {
    // Taken before the read: a change during the walk then shows at the replace.
    seen = snapshotOf(services_.fileSystem, path);
    ModuleStream = ReadStream::openFile(services_.fileSystem, path);
  } catch (const FileError&) {
    toolkit_.showPlain("Error when loading module..");
    return false;
  } catch (const OpenError&) {
    toolkit_.showPlain("Error when loading module..");
    return false;
  }
  mxStatusBar1.setText("Patching " + std::string(fileNamePart(path)));
  Loadsource(ModuleStream, index, lvdisplay, *this);
  mxStatusBar1.setProgressPosition(0);
  ModuleStream.close();
  patchSeen_ = seen;
  patchPath_ = path;
  return true;
}

bool TForm1::Save() {
  const std::string path(lvpatch.cell(static_cast<size_t>(PatchIndex), 0));
  const std::optional<ModuleSnapshot> seen = patchSeen_;
  patchSeen_.reset();
  if (!seen || patchPath_ != path) return false;
  const std::string name(fileNamePart(path));

  PatchPlan plan;
  try {
    plan = planPatch(index, lvref);
  } catch (const PatchError& error) {
    toolkit_.showError("Could not patch " + name + ": " + error.what());
    return false;
  }
  if (plan.refusal != Refusal::kNone) {
    toolkit_.showPlain(unchanged(name, plan.refusal));
    return false;
  }
  FileSystem& fileSystem = services_.fileSystem;
  if (fileSystem.exists(backupPath(path)) &&
      toolkit_.confirm("Are you sure you want to overwrite the previous backup? \r\r" + name +
                       ".bak") == Answer::No) {
    return false;
  }

  const PatchOutcome outcome =
      patchModule({fileSystem, path, services_.referenceFile, lvref, plan, *seen});
  switch (outcome.result) {
    case PatchResult::kRewritten:
      return true;
    case PatchResult::kRefused:
      toolkit_.showPlain(unchanged(name, outcome.refusal));
      break;
    case PatchResult::kBackupFailed:
      toolkit_.showError("Could not back up " + name + ": " + outcome.detail);
      break;
    case PatchResult::kOpenFailed:
      toolkit_.showPlain("Error when loading data..");
      break;
    case PatchResult::kPatchFailed:
      toolkit_.showError("Could not patch " + name + ": " + outcome.detail);
      break;
  }
  return false;
}

}  // namespace qs
