/*
 * Puts modules' backups back in place for the restore verb. runRestore reads the whole argument
 * list before a file is touched, then hands the paths to restore, which calls restoreModule once
 * per path, in the order given, with a callback that settles whether a changed module may be
 * replaced. Every outcome becomes one line on io.out, and those other than kRestored also set one
 * of two flags; prompts and usage go to io.err. The flags decide the exit status after the last
 * path, so one module's failed outcome does not stop the rest.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/escape.h"
#include "cli/verbs.h"
#include "patch/restore.h"
#include "patch/rewriter.h"
#include "platform/ascii.h"

namespace qs::cli {

const std::string_view kRestoreUsage =
    "usage: qspatch restore [--yes] PATH...\n"
    "  puts each module's backup PATH.bak back in its place, in one step, with the\n"
    "  backup's own last-write time (so the load order is as before); the backup is\n"
    "  kept. A module whose time differs from its backup's was changed since it was\n"
    "  patched: it is replaced only after a yes at the prompt or with --yes, and\n"
    "  without a terminal it is left. One line per module: \"restored\",\n"
    "  \"unchanged\" or \"failed\", a tab and the path, for the last two followed by\n"
    "  \": \" and why; then the count of modules restored.\n"
    "  Paths and reasons are escaped as qspatch --help says (\\xHH is byte HH)\n"
    "  exit status: 0 all restored, 1 a backup is missing or a file could not be read\n"
    "  or written, 3 some module was left as it was\n";

namespace {

int restore(const std::vector<std::string>& paths, bool yes, Streams& io, FileSystem& files) {
  int restored = 0;
  bool failed = false;
  bool left = false;
  for (const std::string& path : paths) {
    const std::string shown = escaped(path);
    // Made anew for each path, so that the kDeclined line can tell a refusal for want of a
    // terminal from a no given at the prompt.
    bool noTerminal = false;
    const auto mayReplaceChanged = [&] {
      if (yes) return true;
      if (!io.interactive) {
        noTerminal = true;
        return false;
      }
      io.err << "qspatch: " << shown
             << " was changed after its backup was made; put the backup back over it? [y/N] "
             << std::flush;
      std::string answer;
      // Only y or yes, in either letter case, agrees; an empty line, other text or the end of
      // input keeps the module.
      return std::getline(io.in, answer) && (sameText(answer, "y") || sameText(answer, "yes"));
    };
    const RestoreOutcome outcome = restoreModule(files, path, mayReplaceChanged);
    switch (outcome.result) {
      case RestoreResult::kRestored:
        io.out << "restored\t" << shown << '\n';
        ++restored;
        break;
      case RestoreResult::kNoBackup:
        io.out << "unchanged\t" << shown << ": it has no backup "
               << escaped(backupPath(moduleTarget(files, path))) << ".\n";
        failed = true;
        break;
      case RestoreResult::kBackupNotRegular:
        io.out << "unchanged\t" << shown << ": its backup "
               << escaped(backupPath(moduleTarget(files, path)))
               << " is not a regular file; it was left alone.\n";
        failed = true;
        break;
      case RestoreResult::kDeclined:
        io.out << "unchanged\t" << shown
               << (noTerminal ? ": it changed after its backup was made; give --yes to restore it."
                              : ": it changed after its backup was made; it was kept.")
               << '\n';
        left = true;
        break;
      case RestoreResult::kBusy:
        io.out << "unchanged\t" << shown << ": another program is patching it.\n";
        left = true;
        break;
      case RestoreResult::kFailed:
        io.out << "failed\t" << shown << ": could not restore: " << escaped(outcome.detail) << '\n';
        failed = true;
        break;
    }
  }
  io.out << restored << " module(s) restored\n";
  // A failure outranks a module left alone: with one missing backup and one declined module the
  // status is 1, not 3.
  if (failed) return kExitUnreadable;
  return left ? kExitNeedsPatch : kExitOk;
}

}  // namespace

int runRestore(Args args, Streams& io, const Services& services) {
  bool yes = false;
  bool options = true;
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    // Options may also follow paths, and a lone "-" counts as a path. After the first "--" every
    // argument is a path, so "-- --yes" names a file and gives no consent.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--yes") {
      yes = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      io.err << "qspatch restore: unknown option '" << escaped(arg) << "'\n" << kRestoreUsage;
      return kExitUsage;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    io.err << kRestoreUsage;
    return kExitUsage;
  }
  return restore(paths, yes, io, services.fileSystem);
}

}  // namespace qs::cli
