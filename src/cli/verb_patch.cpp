#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include "cli/module_args.h"
#include "cli/progress.h"
#include "cli/verbs.h"
#include "control/master_check.h"
#include "module/module_index.h"
#include "patch/module_check.h"
#include "patch/rewriter.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace qs::cli {

const std::string_view kPatchUsage =
    "usage: qspatch patch [--ref FILE] [--active] [--prefix DIR] [--game DIR]\n"
    "                     [--encoding CP] [--openmw] [--openmw-config FILE]\n"
    "                     [--mo2 INSTANCE [--profile NAME]] [--yes] [PATH...]\n"
    "  checks each module (a folder: its .esp and .ess files; --active: the game's\n"
    "  active plugins first; --openmw: OpenMW's; --prefix, --game, --mo2 and\n"
    "  --encoding as for scan) as scan\n"
    "  does, and patches those that need it in the patch list's order: first a\n"
    "  backup PATH.bak, then the module rebuilt in its place with its last-write time\n"
    "  kept. A backup that exists already is replaced only after a yes at the prompt\n"
    "  or with --yes; without a terminal the module is then left unchanged. A PATH\n"
    "  named whose extension is not .esp, .ess or .omwaddon (a master, a backup) is\n"
    "  never opened: \"skipped\", a tab, the path and \": not a plugin or saved\n"
    "  game\". One line per module: \"patched\", \"clean\" (needs nothing),\n"
    "  \"unchanged\" or \"failed\", a tab and the path, for the last two followed by\n"
    "  \": \" and why. A patched plugin now asks for the script reference file's\n"
    "  master (Quillspin_1.esm): for plugins from --active that master must be in\n"
    "  the game's Data Files, for those from --openmw in a data= folder and listed\n"
    "  before them in openmw.cfg; where it is not, a \"warning\" line, a tab and\n"
    "  what is missing and what to do (the exit status stays). Then the count of\n"
    "  modules patched.\n"
    "  Paths and reasons are escaped as qspatch --help says (\\xHH is byte HH)\n"
    "  exit status: 0 all patched or clean, 1 a file could not be read or written,\n"
    "  3 some module still needs patching\n";

namespace {

bool saysYes(std::string_view answer) {
  return sameText(answer, "y") || sameText(answer, "yes");
}

class PatchVerb {
 public:
  PatchVerb(const ModuleArgs& args, Streams& io, const Services& services)
      : args_(args), io_(io), services_(services) {}

  int run() {
    if (!loadReferenceTable(args_.referenceFile, lvref_, io_, services_)) return kExitUnreadable;
    unreadable_ = !args_.badFolders.empty();
    // Sorted as lvpatch is: the modules are patched in the patch list's order.
    ReportList lvpatch({"Plugin/Save", "Needs Patched"}, true);
    std::vector<std::string> needing;
    for (const std::string& path : args_.modules) {
      indexedSeen_ = snapshotBefore(path);
      const ModuleCheck check = indexing(path, [&] {
        return checkModule(fileSystem_, path, ModuleStream_, index_, lvdisplay_, lvref_, progress_,
                           progressSteps_);
      });
      indexedPath_ = check.opened ? path : std::string();
      if (!check.opened) {
        cannotOpen(check.openError);
        continue;
      }
      if (!check.isModule) {
        io_.err << "qspatch: " << escaped(path) << " is not a plugin or saved game\n";
        unreadable_ = true;
        continue;
      }
      lvpatch.addRow({lvpatch.own(path), check.needsPatch ? "Yes" : "No"});
      if (check.needsPatch) needing.push_back(path);
    }

    for (const std::string& path : args_.skipped) {
      line("skipped", path, "not a plugin or saved game");
    }
    removeLeftoversBeside(fileSystem_, args_.modules);
    OncePerRun once(fileSystem_, needing);
    for (size_t row = 0; row < lvpatch.rowCount(); ++row) {
      const std::string path(lvpatch.cell(row, 0));
      if (lvpatch.cell(row, 1) != "Yes") {
        line("clean", path);
      } else if (!once.claim(path)) {
        unchanged(path, "it is the same file as one listed before.");
      } else {
        patch(path);
      }
    }
    warnOfMaster();
    io_.out << patched_ << " module(s) patched\n";
    if (unreadable_) return kExitUnreadable;
    return stillNeeding_ ? kExitNeedsPatch : kExitOk;
  }

 private:
  // The module's snapshot, or none when it cannot be taken (its open then says why).
  std::optional<ModuleSnapshot> snapshotBefore(const std::string& path) {
    try {
      return snapshotOf(fileSystem_, path);
    } catch (const FileError&) {
      return std::nullopt;
    }
  }

  void patch(const std::string& path) {
    ModuleSnapshot seen;
    std::string openError;
    bool opened = false;
    // The tables of the module checked last still describe it while its snapshot from before
    // that walk holds: a single module is then walked once.
    const std::optional<ModuleSnapshot> now = snapshotBefore(path);
    if (path == indexedPath_ && now && indexedSeen_ == now) {
      seen = *now;
      opened = true;
    } else {
      try {
        seen = snapshotOf(fileSystem_, path);
        opened = indexing(path, [&] {
          return indexModule(fileSystem_, path, ModuleStream_, index_, lvdisplay_, progress_,
                             progressSteps_, &openError);
        });
      } catch (const FileError& error) {
        openError = error.what();
      }
    }
    indexedPath_.clear();
    if (!opened) {
      cannotOpen(openError);
      return;
    }
    bool noTerminal = false;
    const auto mayReplaceBackup = [&] {
      if (args_.yes) return true;
      if (!io_.interactive) {
        noTerminal = true;
        return false;
      }
      io_.err << "qspatch: replace the previous backup " << escaped(backupPath(path)) << "? [y/N] "
              << std::flush;
      std::string answer;
      return static_cast<bool>(std::getline(io_.in, answer)) && saysYes(answer);
    };
    const PatchOutcome outcome = patchIndexed(
        {fileSystem_, path, args_.referenceFile, index_, lvref_, seen}, mayReplaceBackup);
    switch (outcome.result) {
      case PatchResult::kRewritten:
        // The replace gave the listed name a new file; other names of the old one stay.
        io_.out << "patched\t" << escaped(path)
                << (outcome.otherLinksKeepOld ? "; its other hard links keep the unpatched content"
                                              : "")
                << '\n';
        ++patched_;
        rewritten_.push_back(path);
        return;
      case PatchResult::kNothingNeeded:
        line("clean", path);
        return;
      case PatchResult::kDeclined:
        unchanged(path, noTerminal ? "its backup exists; give --yes to replace it."
                                   : "the previous backup was kept.");
        return;
      case PatchResult::kRefused:
        // Changed since the re-index: most often another run has just patched it.
        if (outcome.refusal == Refusal::kChanged && needsNothingNow(path)) {
          line("clean", path);
          return;
        }
        unchanged(path, refusalReason(outcome.refusal));
        return;
      case PatchResult::kBackupFailed:
        failed(path, "could not back up: " + outcome.detail);
        return;
      case PatchResult::kOpenFailed:
        failed(path, outcome.detail);
        return;
      case PatchResult::kPatchFailed:
        failed(path, "could not patch: " + outcome.detail);
        return;
    }
  }

  // The plugins patched from a load list now ask for the reference file's master; a line
  // for each list that cannot load it.
  void warnOfMaster() {
    const std::optional<std::string> master = referenceMaster(lvref_);
    if (!master) return;
    const auto patchedOf = [&](const std::vector<std::string>& listed) {
      std::vector<std::string> plugins;
      for (const std::string& path : listed) {
        if (std::find(rewritten_.begin(), rewritten_.end(), path) != rewritten_.end() &&
            std::find(plugins.begin(), plugins.end(), path) == plugins.end()) {
          plugins.push_back(path);
        }
      }
      return plugins;
    };
    std::vector<std::optional<std::string>> warnings;
    warnings.push_back(gameMasterWarning(fileSystem_, services_.pathCase, args_.gameInstall,
                                         *master, patchedOf(args_.gameListed)));
    if (args_.openMwList) {
      warnings.push_back(
          openMwMasterWarning(*args_.openMwList, *master, patchedOf(args_.openMwListed)));
    }
    for (const std::optional<std::string>& warning : warnings) {
      if (warning) io_.out << "warning\t" << escaped(*warning) << '\n';
    }
  }

  // A fresh check of the module finds it a module that needs no patch.
  bool needsNothingNow(const std::string& path) {
    const ModuleCheck check = checkModule(fileSystem_, path, ModuleStream_, index_, lvdisplay_,
                                          lvref_, progress_, progressSteps_);
    return check.opened && check.isModule && !check.needsPatch;
  }

  void line(std::string_view status, const std::string& path, std::string_view why = {}) {
    io_.out << status << '\t' << escaped(path);
    if (!why.empty()) io_.out << ": " << escaped(why);
    io_.out << '\n';
  }
  void unchanged(const std::string& path, std::string_view why) {
    line("unchanged", path, why);
    stillNeeding_ = true;
  }
  void failed(const std::string& path, const std::string& why) {
    line("failed", path, why);
    stillNeeding_ = true;
    unreadable_ = true;
  }
  void cannotOpen(const std::string& reason) {
    // The reason names the file.
    io_.err << "qspatch: cannot open " << escaped(reason) << '\n';
    unreadable_ = true;
  }

  const ModuleArgs& args_;
  Streams& io_;
  const Services& services_;
  FileSystem& fileSystem_ = services_.fileSystem;
  RefTable lvref_;
  ReadStream ModuleStream_;
  ModuleIndex index_;
  ReportList lvdisplay_ = makeBookDisplayList();
  ProgressLine progress_{io_.err, io_.errTerminal};
  const CheckSteps progressSteps_{[this](std::string_view path) { progress_.start(path); },
                                  [this] { progress_.finish(); }};
  std::string indexedPath_;  // whose tables index_ holds, taken after indexedSeen_
  std::optional<ModuleSnapshot> indexedSeen_;
  int patched_ = 0;
  std::vector<std::string> rewritten_;
  bool stillNeeding_ = false;
  bool unreadable_ = false;
};

}  // namespace

int runPatch(Args args, Streams& io, const Services& services) {
  const std::optional<ModuleArgs> parsed =
      parseModuleArgs("patch", args, kPatchUsage, io, services);
  if (!parsed) return kExitUsage;
  return PatchVerb(*parsed, io, services).run();
}

}  // namespace qs::cli
