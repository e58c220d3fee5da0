/*
 * Rewrites the modules whose lvpatch rows say "Yes", then reports how many were rewritten. The
 * click handler walks the rows in order and calls Scan2 and then Save on the row that PatchIndex
 * names. Scan2 re-indexes the module into the form's shared tables and Save patches from those
 * tables, so the two run as a pair. patchSeen_ and patchPath_ carry the snapshot and the path
 * between them, and a snapshot serves one Save.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "control/form.h"
#include "control/master_check.h"
#include "control/pumped_work.h"
#include "patch/module_check.h"
#include "patch/rewriter.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace qs {

void TForm1::TBItem5Click() {
  lvdisplay.setVisible(false);
  lvpatch.setVisible(true);
  const size_t rows = lvpatch.rowCount();
  std::vector<std::string> modules;
  std::vector<std::string> all;
  for (size_t row = 0; row < rows; ++row) {
    all.emplace_back(lvpatch.cell(row, 0));
    if (lvpatch.cell(row, 1) == "Yes") modules.push_back(all.back());
  }
  // A listing and two looks at every module: many in a large folder.
  OncePerRun once = besidePump(toolkit_, [&](WindowCalls&) {
    removeLeftoversBeside(services_.fileSystem, all);
    return OncePerRun(services_.fileSystem, modules);
  });
  std::vector<std::string> rewritten;
  for (size_t row = 0; row < rows && !closeRequested_; ++row) {
    if (lvpatch.cell(row, 1) != "Yes") continue;
    PatchIndex = static_cast<int>(row);
    // A load list may put one path in the tree twice, so two "Yes" rows can name the same file. A
    // row whose claim is refused is passed over before Scan2 reads it.
    if (!once.claim(std::string(lvpatch.cell(row, 0)))) continue;
    if (Scan2() && Save()) rewritten.emplace_back(lvpatch.cell(row, 0));
  }
  if (!closeRequested_ && !rewritten.empty()) {
    toolkit_.showInformation(std::to_string(rewritten.size()) +
                             " module(s) have been patched.\r\rClick the \"Scan Modules\" button "
                             "again if you wish to check these modules have been patched "
                             "correctly.");
    if (const std::optional<std::string> warning = masterWarning(rewritten)) {
      toolkit_.showInformation(*warning);
    }
  }
  // Reached after a close request too. The rows still hold the scan's answers, so patching stays
  // disabled until a new scan finds something to patch.
  buttons.enable(TBItem1);
  buttons.enable(TBItem2);
  buttons.enable(TBItem3);
  buttons.enable(TBItem4);
  buttons.disable(TBItem5);
}

// Exact comparison is enough, since the tree's nodes were added from these same strings. A
// rewritten module whose path is not in the load list is left out of the warning.
std::optional<std::string> TForm1::masterWarning(const std::vector<std::string>& rewritten) {
  if (!activeList_) return std::nullopt;
  const std::optional<std::string> master = referenceMaster(lvref);
  if (!master) return std::nullopt;
  std::vector<std::string> plugins;
  for (const std::string& path : rewritten) {
    const std::vector<std::string>& listed = activeList_->plugins;
    if (std::find(listed.begin(), listed.end(), path) != listed.end()) plugins.push_back(path);
  }
  return activeList_->openMw ? openMwMasterWarning(*activeList_->openMw, *master, plugins)
                             : gameMasterWarning(services_.fileSystem, services_.pathCase,
                                                 activeList_->installPath, *master, plugins);
}

// Refills the shared tables that Scan2 left, so it may run only once patchIndexed has finished
// with them. A file that does not open, or is no module, gives false, and the refusal is still
// shown.
bool TForm1::needsNothingNow(const std::string& path) {
  ModuleCheck check;
  withButtonsOff([&] {
    check = checkModule(services_.fileSystem, path, ModuleStream, index, lvdisplay, lvref, *this,
                        statusSteps("Patching "));
    return check.opened;
  });
  return check.opened && check.isModule && !check.needsPatch;
}

bool TForm1::Scan2() {
  // Cleared first, so that a failed re-index leaves no snapshot and a Save after it returns false.
  patchSeen_.reset();
  const std::string path(lvpatch.cell(static_cast<size_t>(PatchIndex), 0));
  ModuleSnapshot seen;
  bool opened = false;
  withButtonsOff([&] {
    try {
      // Taken before the read: a change during the walk then shows at the replace.
      seen = snapshotOf(services_.fileSystem, path);
      opened = indexModule(services_.fileSystem, path, ModuleStream, index, lvdisplay, *this,
                           statusSteps("Patching "));
    } catch (const FileError&) {
    }
    return opened;
  });
  if (!opened) {
    toolkit_.showPlain("Error when loading module..\r\r" + path);
    return false;
  }
  patchSeen_ = seen;
  patchPath_ = path;
  return true;
}

bool TForm1::Save() {
  const std::string path(lvpatch.cell(static_cast<size_t>(PatchIndex), 0));
  // Taken out before any test, so a second Save without a new Scan2 has nothing to work from.
  const std::optional<ModuleSnapshot> seen = patchSeen_;
  patchSeen_.reset();
  // The tables describe the module at patchPath_; used with another row's path they would be
  // applied to the wrong file.
  if (!seen || patchPath_ != path) return false;
  const std::string name(fileNamePart(path));

  // The plan, the copies, the flushes and the renames give no point to pump at.
  const PatchOutcome outcome = besidePump(toolkit_, [&](WindowCalls& window) {
    // Asked through window.call because this runs inside the work given to besidePump. Only a No
    // refuses; any other answer lets the overwrite go ahead.
    const auto mayReplaceBackup = [&] {
      return window.call([&] {
        return toolkit_.confirm("Are you sure you want to overwrite the previous backup? \r\r" +
                                name + ".bak") != Answer::No;
      });
    };
    return patchIndexed({services_.fileSystem, path, services_.referenceFile, index, lvref, *seen},
                        mayReplaceBackup);
  });
  switch (outcome.result) {
    case PatchResult::kRewritten:
      return true;
    case PatchResult::kNothingNeeded:  // patched by another run since the scan
    case PatchResult::kDeclined:
      break;
    case PatchResult::kRefused:
      // Changed since the re-index: most often another window or run has just patched it, and
      // then it needs nothing, as the scan's modules that need nothing get no box.
      if (outcome.refusal == Refusal::kChanged && needsNothingNow(path)) break;
      toolkit_.showPlain(name +
                         " was left unchanged: " + std::string(refusalReason(outcome.refusal)));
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
