#include <iostream>

#include "cli/module_args.h"
#include "cli/verbs.h"
#include "module/module_index.h"
#include "patch/module_check.h"
#include "platform/file_system.h"

namespace qs::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: qspatch scan [--ref FILE] [--active] [--openmw] [--openmw-config FILE] [PATH...]\n"
    "  checks each module (a folder: its .esp and .ess files) against the script\n"
    "  reference table and prints \"Yes\" or \"No\", a tab and the path, in the patch\n"
    "  list's order, then the count of modules that need patching\n"
    "  --active  the game's active plugins first, as its Morrowind.ini lists them\n"
    "  --openmw  then the plugins of OpenMW's content list (openmw.cfg), in load order\n"
    "  --openmw-config FILE  the same, from FILE alone\n"
    "  without --active or --openmw at least one PATH is needed\n";

}  // namespace

int runScan(Args args, Streams& io, const Services& services) {
  const std::optional<ModuleArgs> parsed = parseModuleArgs(args, kUsage, io, services);
  if (!parsed) return kExitUsage;
  RefTable lvref;
  if (!loadReferenceTable(parsed->referenceFile, lvref, io, services)) return kExitUnreadable;

  bool unreadable = !parsed->badFolders.empty();
  // Sorted as lvpatch is, so the lines come in the patch list's order.
  ReportList lvpatch({"Plugin/Save", "Needs Patched"}, true);
  ReadStream ModuleStream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  for (const std::string& path : parsed->modules) {
    const ModuleCheck check = checkModule(services.fileSystem, path, ModuleStream, index, lvdisplay,
                                          lvref, quiet, CheckSteps());
    if (!check.opened) {
      // The reason names the file.
      io.err << "qspatch: cannot open " << printablePath(check.openError) << '\n';
      unreadable = true;
      continue;
    }
    if (!index.readToEnd()) {
      io.err << "qspatch: " << printablePath(path)
             << " is cut short; only the records before the cut were checked\n";
    }
    lvpatch.addRow({lvpatch.own(path), check.needsPatch ? "Yes" : "No"});
  }

  size_t needing = 0;
  for (size_t row = 0; row < lvpatch.rowCount(); ++row) {
    const std::string_view answer = lvpatch.cell(row, 1);
    if (answer == "Yes") ++needing;
    io.out << answer << '\t' << printablePath(lvpatch.cell(row, 0)) << '\n';
  }
  io.out << needing << " of " << lvpatch.rowCount() << " module(s) need patching\n";
  if (unreadable) return kExitUnreadable;
  return needing > 0 ? kExitNeedsPatch : kExitOk;
}

}  // namespace qs::cli
