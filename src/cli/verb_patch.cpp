#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "cli/module_args.h"
#include "cli/module_tasks.h"
#include "cli/progress.h"
#include "cli/shared_flushes.h"
#include "cli/verbs.h"
#include "control/master_check.h"
#include "module/module_index.h"
#include "module/split_walk.h"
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

// Anything else counts as no, an empty line included, which matches the capital N of the prompt.
bool saysYes(std::string_view answer) {
  return sameText(answer, "y") || sameText(answer, "yes");
}

// A walker's own stream and tables, reused from module to module.
struct PatchWalker {
  ReadStream ModuleStream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
};

// What one module's patch gives the run: its lines, held until its turn comes.
struct PatchReport {
  std::string out;
  std::string err;
  bool patched = false;
  bool stillNeeding = false;
  bool unreadable = false;
  bool tooLarge = false;  // left to the calling thread
};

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
    checkAll(lvpatch, needing);

    for (const std::string& path : args_.skipped) {
      line(io_.out, "skipped", path, "not a plugin or saved game");
    }
    removeLeftoversBeside(fileSystem_, args_.modules);
    OncePerRun once(fileSystem_, needing);
    // Decided in the list's order before any module is patched, as one at a time would.
    enum class Turn { kClean, kSameFile, kPatch };
    std::vector<Turn> turns;
    std::vector<std::string> toPatch;
    for (size_t row = 0; row < lvpatch.rowCount(); ++row) {
      const std::string path(lvpatch.cell(row, 0));
      if (lvpatch.cell(row, 1) != "Yes") {
        turns.push_back(Turn::kClean);
      } else if (!once.claim(path)) {
        turns.push_back(Turn::kSameFile);
      } else {
        turns.push_back(Turn::kPatch);
        toPatch.push_back(path);
      }
    }
    // Several modules patched at once overlap their flushes; each keeps its own order of
    // steps, and its line waits for its turn. A prompt must come one at a time, and every
    // patch reads the one data file.
    const bool atOnce = kReadsMayOverlap && parallelFileSystem() && (args_.yes || !io_.interactive);
    const unsigned threads = atOnce ? patchThreads(toPatch.size()) : 0;
    patchingAtOnce_ = threads > 0;
    // Their folder flushes shared: each still waits for a flush begun after its replace.
    std::optional<SharedFolderFlushes> shared;
    if (patchingAtOnce_) patchFiles_ = &shared.emplace(fileSystem_);
    std::vector<PatchReport> reports(threads > 0 ? toPatch.size() : 0);
    std::vector<PatchWalker> walkers(threads);
    ModuleTasks tasks(toPatch.size(), threads, [&](size_t at, unsigned slot) {
      reports[at] = patch(toPatch[at], walkers[slot], quiet_, {}, kLargestAtOnce);
    });
    size_t next = 0;
    for (size_t row = 0; row < lvpatch.rowCount(); ++row) {
      const std::string path(lvpatch.cell(row, 0));
      if (turns[row] == Turn::kClean) {
        line(io_.out, "clean", path);
        continue;
      }
      if (turns[row] == Turn::kSameFile) {
        unchanged(path, "it is the same file as one listed before.");
        continue;
      }
      const size_t at = next++;
      PatchReport alone;
      PatchReport& report = tasks.await(at) ? reports[at] : alone;
      if (&report == &alone || report.tooLarge) {
        report = patch(path, own_, progress_, progressSteps_, UINT64_MAX);
      }
      take(path, report);
    }
    warnOfMaster();
    io_.out << patched_ << " module(s) patched\n";
    if (unreadable_) return kExitUnreadable;
    return stillNeeding_ ? kExitNeedsPatch : kExitOk;
  }

 private:
  // From this size on a module is walked and patched by the calling thread, with all the
  // helpers, and one at a time.
  static constexpr uint64_t kLargestAtOnce = static_cast<uint64_t>(WalkSplit{}.minBytes) - 1;

  // The test file systems count and fail calls in their order: one module at a time there.
  bool parallelFileSystem() const { return &fileSystem_ == &systemFileSystem(); }

  void checkAll(ReportList& lvpatch, std::vector<std::string>& needing) {
    const std::vector<std::string>& modules = args_.modules;
    const unsigned threads = parallelFileSystem() ? scanThreads(modules.size()) : 0;
    std::vector<ModuleCheck> checks(threads > 0 ? modules.size() : 0);
    std::vector<PatchWalker> walkers(threads);
    ModuleTasks tasks(modules.size(), threads, [&](size_t at, unsigned slot) {
      PatchWalker& walker = walkers[slot];
      checks[at] = indexing(modules[at], [&] {
        return checkSmallModule(fileSystem_, modules[at], walker.ModuleStream, walker.index,
                                walker.lvdisplay, lvref_, kLargestAtOnce);
      });
    });
    for (size_t at = 0; at < modules.size(); ++at) {
      const std::string& path = modules[at];
      ModuleCheck alone;
      ModuleCheck& check = tasks.await(at) ? checks[at] : alone;
      if (&check == &alone || check.tooLarge) {
        // Its tables stay for the patch, which need not walk it again while it holds still.
        indexedSeen_ = snapshotBefore(path);
        check = indexing(path, [&] {
          return checkModule(fileSystem_, path, own_.ModuleStream, own_.index, own_.lvdisplay,
                             lvref_, progress_, progressSteps_);
        });
        indexedPath_ = check.opened ? path : std::string();
      }
      if (!check.opened) {
        cannotOpen(io_.err, check.openError);
        unreadable_ = true;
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
  }

  // The module's snapshot, or none when it cannot be taken (its open then says why).
  std::optional<ModuleSnapshot> snapshotBefore(const std::string& path) {
    try {
      return snapshotOf(fileSystem_, path);
    } catch (const FileError&) {
      return std::nullopt;
    }
  }

  void take(const std::string& path, const PatchReport& report) {
    io_.err << report.err;
    io_.out << report.out;
    if (report.patched) {
      ++patched_;
      rewritten_.push_back(path);
    }
    if (report.stillNeeding) stillNeeding_ = true;
    if (report.unreadable) unreadable_ = true;
  }

  // One module from its re-index to its line, on `walker`'s stream and tables; one larger
  // than `largest` is left undone (tooLarge). Safe to run for several modules at once when
  // no backup question can be asked.
  PatchReport patch(const std::string& path, PatchWalker& walker, WalkObserver& observer,
                    const CheckSteps& steps, uint64_t largest) {
    PatchReport report;
    ModuleSnapshot seen;
    std::string openError;
    bool opened = false;
    // The tables of the module checked last still describe it while its snapshot from before
    // that walk holds: a single module is then walked once.
    const std::optional<ModuleSnapshot> now = snapshotBefore(path);
    if (now && now->size > largest) {
      report.tooLarge = true;
      return report;
    }
    if (&walker == &own_ && path == indexedPath_ && now && indexedSeen_ == now) {
      seen = *now;
      opened = true;
    } else {
      try {
        seen = snapshotOf(fileSystem_, path);
        opened = indexing(path, [&] {
          return indexModule(fileSystem_, path, walker.ModuleStream, walker.index, walker.lvdisplay,
                             observer, steps, &openError);
        });
      } catch (const FileError& error) {
        openError = error.what();
      }
    }
    if (&walker == &own_) indexedPath_.clear();
    if (!opened) {
      cannotOpen(report.err, openError);
      report.unreadable = true;
      return report;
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
        {*patchFiles_, path, args_.referenceFile, walker.index, lvref_, seen, !patchingAtOnce_},
        mayReplaceBackup);
    std::ostringstream out;
    switch (outcome.result) {
      case PatchResult::kRewritten:
        // The replace gave the listed name a new file; other names of the old one stay.
        out << "patched\t" << escaped(path)
            << (outcome.otherLinksKeepOld ? "; its other hard links keep the unpatched content"
                                          : "")
            << '\n';
        report.patched = true;
        break;
      case PatchResult::kNothingNeeded:
        line(out, "clean", path);
        break;
      case PatchResult::kDeclined:
        unchanged(out, report, path,
                  noTerminal ? "its backup exists; give --yes to replace it."
                             : "the previous backup was kept.");
        break;
      case PatchResult::kRefused:
        // Changed since the re-index: most often another run has just patched it.
        if (outcome.refusal == Refusal::kChanged &&
            needsNothingNow(path, walker, observer, steps)) {
          line(out, "clean", path);
          break;
        }
        unchanged(out, report, path, refusalReason(outcome.refusal));
        break;
      case PatchResult::kBackupFailed:
        failed(out, report, path, "could not back up: " + outcome.detail);
        break;
      case PatchResult::kOpenFailed:
        failed(out, report, path, outcome.detail);
        break;
      case PatchResult::kPatchFailed:
        failed(out, report, path, "could not patch: " + outcome.detail);
        break;
    }
    report.out = std::move(out).str();
    return report;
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
  bool needsNothingNow(const std::string& path, PatchWalker& walker, WalkObserver& observer,
                       const CheckSteps& steps) {
    const ModuleCheck check = checkModule(fileSystem_, path, walker.ModuleStream, walker.index,
                                          walker.lvdisplay, lvref_, observer, steps);
    return check.opened && check.isModule && !check.needsPatch;
  }

  static void line(std::ostream& out, std::string_view status, const std::string& path,
                   std::string_view why = {}) {
    out << status << '\t' << escaped(path);
    if (!why.empty()) out << ": " << escaped(why);
    out << '\n';
  }
  void unchanged(const std::string& path, std::string_view why) {
    line(io_.out, "unchanged", path, why);
    stillNeeding_ = true;
  }
  static void unchanged(std::ostream& out, PatchReport& report, const std::string& path,
                        std::string_view why) {
    line(out, "unchanged", path, why);
    report.stillNeeding = true;
  }
  static void failed(std::ostream& out, PatchReport& report, const std::string& path,
                     const std::string& why) {
    line(out, "failed", path, why);
    report.stillNeeding = true;
    report.unreadable = true;
  }
  static void cannotOpen(std::ostream& err, const std::string& reason) {
    // The reason names the file.
    err << "qspatch: cannot open " << escaped(reason) << '\n';
  }
  static void cannotOpen(std::string& err, const std::string& reason) {
    std::ostringstream line;
    cannotOpen(line, reason);
    err += std::move(line).str();
  }

  const ModuleArgs& args_;
  Streams& io_;
  const Services& services_;
  FileSystem& fileSystem_ = services_.fileSystem;
  RefTable lvref_;
  PatchWalker own_;  // the calling thread's
  WalkObserver quiet_;
  ProgressLine progress_{io_.err, io_.errTerminal};
  const CheckSteps progressSteps_{[this](std::string_view path) { progress_.start(path); },
                                  [this] { progress_.finish(); }};
  std::string indexedPath_;  // whose tables own_ holds, taken after indexedSeen_
  std::optional<ModuleSnapshot> indexedSeen_;
  int patched_ = 0;
  std::vector<std::string> rewritten_;
  bool stillNeeding_ = false;
  bool unreadable_ = false;
  bool patchingAtOnce_ = false;            // every folder was swept at the start
  FileSystem* patchFiles_ = &fileSystem_;  // what the patches work through
};

}  // namespace

int runPatch(Args args, Streams& io, const Services& services) {
  const std::optional<ModuleArgs> parsed =
      parseModuleArgs("patch", args, kPatchUsage, io, services);
  if (!parsed) return kExitUsage;
  return PatchVerb(*parsed, io, services).run();
}

}  // namespace qs::cli
