/*
 * Checks modules against the script reference table and prints which need patching, with a dry run
 * of patch for their books on request. Task threads check the small modules, each with its own
 * ScanWalker, and put the results in one ScanAnswer per module. The calling thread takes the
 * answers in argument order, checks for itself what the tasks left, and writes the errors as it
 * goes. Good answers become rows of the sorted lvpatch, and only after the last module are the
 * rows printed and counted.
 */
#include <iostream>

#include "cli/module_args.h"
#include "cli/module_tasks.h"
#include "cli/progress.h"
#include "cli/verbs.h"
#include "module/module_index.h"
#include "module/split_walk.h"
#include "patch/module_check.h"
#include "patch/patch_check.h"
#include "patch/rewriter_layout.h"
#include "platform/file_system.h"

namespace qs::cli {

const std::string_view kScanUsage =
    "usage: qspatch scan [--ref FILE] [--active] [--prefix DIR] [--game DIR]\n"
    "                    [--encoding CP] [--openmw] [--openmw-config FILE]\n"
    "                    [--mo2 INSTANCE [--profile NAME]] [--books] [PATH...]\n"
    "  checks each module (a folder: its .esp and .ess files) against the script\n"
    "  reference table and prints \"Yes\" or \"No\", a tab and the path, in the patch\n"
    "  list's order, then the count of modules that need patching\n"
    "  --active  the game's active plugins first, as its Morrowind.ini lists them\n"
    "  --prefix DIR  the same, of the game that the Wine prefix DIR holds\n"
    "  --game DIR    the same, of the game folder DIR (its Morrowind.ini and\n"
    "            Data Files), no prefix at all\n"
    "  --mo2 INSTANCE  the active plugins of a Mod Organizer 2 profile (--profile\n"
    "            NAME, else the instance's selected one), each from the mod folder\n"
    "            where Mod Organizer's virtual folder finds it; INSTANCE is the folder\n"
    "            of its ModOrganizer.ini, the file, or (Windows) an instance's name\n"
    "  --encoding win1250|win1251|win1252  the code page of the game's edition, in\n"
    "            which Morrowind.ini names the plugins (default: the Wine prefix's\n"
    "            code page, else win1252)\n"
    "  --openmw  then the plugins of OpenMW's content list (openmw.cfg), in load order\n"
    "  --openmw-config FILE  the same, from FILE alone\n"
    "  without --active, --mo2 or --openmw at least one PATH is needed; a list that\n"
    "  cannot be read, or no game found, is said on standard error and gives exit\n"
    "  status 1\n"
    "  --books   after a module's line, one line per book that patch would give a\n"
    "            script: \"gains\", the path, the book's ID, its model and the script;\n"
    "            and one per book that lacks a script the table lists for it but\n"
    "            cannot be given one: \"cannot\", the path, ID, model and why.\n"
    "            Tab-separated; the texts without their closing zero byte\n"
    "  Paths and texts are escaped as qspatch --help says (\\xHH is byte HH)\n";

namespace {

// A text of the module as the book lines show it.
std::string bookText(std::string_view data) {
  // Just one closing zero goes: "abc" with two zeros after it keeps the first of them, which then
  // shows in the line.
  if (!data.empty() && data.back() == '\0') data.remove_suffix(1);
  return escaped(data);
}

// The reason a planned book cannot gain its script. bookLines asks only for outcomes other than
// kGains, so the empty text never reaches a line.
std::string_view whyNot(BookOutcome outcome) {
  switch (outcome) {
    case BookOutcome::kGains:
      return "";
    case BookOutcome::kTooLong:
      return "its record would grow past the largest length a record holds.";
    case BookOutcome::kUnknownLayout:
      return "its subrecords do not fill its record as the book table reads them.";
  }
  return "";
}

// Appends one tab-separated line of five cells: status, path, book ID, model and last. The path
// and the book's own texts are escaped here, but status and last go in as they are, so a caller
// must escape any last that comes from a file or an error.
void bookLine(std::string& lines, std::string_view status, const std::string& path,
              const ModuleIndex& index, const BookRow& book, std::string_view last) {
  lines.append(status).append("\t").append(escaped(path)).append("\t");
  lines.append(bookText(index.field(book, kNAME).data)).append("\t");
  lines.append(bookText(index.field(book, kMODL).data)).append("\t");
  lines.append(last).append("\n");
}

// The dry run of patch for one module, as lines: what each book that wants a script gets.
std::string bookLines(const std::string& path, const ModuleIndex& index, const RefTable& lvref) {
  // One slot per row of lvdata, null where the plan says nothing of the book. The slots point into
  // plan.books, so they are filled only after plan has its final value, and plan must stay
  // unchanged while they are used.
  std::vector<const BookPlan*> planned(index.lvdata.size(), nullptr);
  PatchPlan plan;
  std::string moduleWhy;  // why no book of the module can gain its script
  try {
    plan = planPatch(index, lvref);
    for (const BookPlan& book : plan.books) planned[book.row] = &book;
    // Only these two refusals hold for every book of the module; after any other refusal the
    // books' own outcomes still decide their lines.
    if (plan.refusal == Refusal::kIncomplete || plan.refusal == Refusal::kNoHeader) {
      moduleWhy = refusalReason(plan.refusal);
    }
  } catch (const PatchError& error) {
    moduleWhy = error.what();
  }
  std::string lines;
  for (size_t row = 0; row < index.lvdata.size(); ++row) {
    const BookRow& book = index.lvdata[row];
    if (!wantsScript(index, book, lvref)) continue;
    const BookPlan* outcome = planned[row];
    // Tested before the book's own outcome: when the whole module is refused, even a book planned
    // as kGains gets a "cannot" line.
    if (!moduleWhy.empty()) {
      bookLine(lines, "cannot", path, index, book, escaped(moduleWhy));
    } else if (outcome == nullptr) {
      bookLine(lines, "cannot", path, index, book, "no entry of the table for it holds a script.");
    } else if (outcome->outcome != BookOutcome::kGains) {
      bookLine(lines, "cannot", path, index, book, whyNot(outcome->outcome));
    } else {
      bookLine(lines, "gains", path, index, book, bookText(outcome->script->scri.data));
    }
  }
  return lines;
}

// One module's answer as the lines give it, worked out on any thread.
struct ScanAnswer {
  ModuleCheck check;
  // Set when the walk did not reach the end of the module; the answer then covers only what came
  // before the cut.
  bool cutShort = false;
  std::string bookLines;
};

// A walker's own stream and tables, reused from module to module.
struct ScanWalker {
  ReadStream ModuleStream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
};

// Takes from the index what the answer still needs. It must run before the same walker checks
// another module, since the index is reused; the answer keeps its own text and no view of the
// index. A file that was not opened or is no module keeps cutShort false and its book lines empty.
void finishAnswer(ScanAnswer& answer, const std::string& path, const ModuleIndex& index, bool books,
                  const RefTable& lvref) {
  if (!answer.check.opened || !answer.check.isModule) return;
  answer.cutShort = !index.readToEnd();
  if (books) answer.bookLines = bookLines(path, index, lvref);
}

}  // namespace

int runScan(Args args, Streams& io, const Services& services) {
  const std::optional<ModuleArgs> parsed = parseModuleArgs("scan", args, kScanUsage, io, services);
  if (!parsed) return kExitUsage;
  RefTable lvref;
  // No module can be judged without the table, so the run ends here before one is checked.
  if (!loadReferenceTable(parsed->referenceFile, lvref, io, services)) return kExitUnreadable;

  // A bad folder fixes the exit status at 1 from the start, yet the modules that were found are
  // still checked.
  bool unreadable = !parsed->badFolders.empty();
  // Sorted as lvpatch is, so the lines come in the patch list's order; a third cell holds
  // the module's book lines.
  ReportList lvpatch({"Plugin/Save", "Needs Patched"}, true);
  ScanWalker own;
  // The answer reads only the books; the book lines' dry run of patch reads the records too.
  own.index.booksOnly = !parsed->books;
  ProgressLine progress(io.err, io.errTerminal);
  const CheckSteps steps{[&](std::string_view path) { progress.start(path); },
                         [&] { progress.finish(); }};
  const std::vector<std::string>& modules = parsed->modules;

  // Small modules on threads of their own; a large one is left to this thread, which walks
  // it with every helper. The test file systems count and fail calls in their order, so
  // they go one at a time.
  const unsigned threads =
      &services.fileSystem == &systemFileSystem() ? scanThreads(modules.size()) : 0;
  // Sized once and never grown, because the tasks hold references to elements while they work.
  // Without threads it is empty, and the loop below may then index it only if await returns true.
  std::vector<ScanAnswer> answers(threads > 0 ? modules.size() : 0);
  std::vector<ScanWalker> walkers(threads);
  for (ScanWalker& walker : walkers) walker.index.booksOnly = !parsed->books;
  // Each task writes only answers[at] and the walker of its slot, so the tasks share just what
  // they read. tasks is declared after everything its function refers to and is therefore
  // destroyed first.
  ModuleTasks tasks(modules.size(), threads, [&](size_t at, unsigned slot) {
    ScanWalker& walker = walkers[slot];
    ScanAnswer& answer = answers[at];
    answer.check = indexing(modules[at], [&] {
      // The limit is one byte below the size from which a walk is split, so a module of exactly
      // minBytes is already left to the calling thread.
      return checkSmallModule(services.fileSystem, modules[at], walker.ModuleStream, walker.index,
                              walker.lvdisplay, lvref, WalkSplit{}.minBytes - 1);
    });
    // A module that is too large has not been indexed, so it has nothing to finish; the loop below
    // checks it again from the start.
    if (!answer.check.tooLarge)
      finishAnswer(answer, modules[at], walker.index, parsed->books, lvref);
  });

  for (size_t at = 0; at < modules.size(); ++at) {
    const std::string& path = modules[at];
    ScanAnswer alone;
    ScanAnswer& answer = tasks.await(at) ? answers[at] : alone;
    // Two cases come here: no task took the module, or a task found it too large. The answer is
    // cleared first so that nothing of the earlier try remains.
    if (&answer == &alone || answer.check.tooLarge) {
      answer = {};
      answer.check = indexing(path, [&] {
        return checkModule(services.fileSystem, path, own.ModuleStream, own.index, own.lvdisplay,
                           lvref, progress, steps);
      });
      finishAnswer(answer, path, own.index, parsed->books, lvref);
    }
    const ModuleCheck& check = answer.check;
    if (!check.opened) {
      // The reason names the file.
      io.err << "qspatch: cannot open " << escaped(check.openError) << '\n';
      unreadable = true;
      continue;
    }
    if (!check.isModule) {
      io.err << "qspatch: " << escaped(path) << " is not a plugin or saved game\n";
      unreadable = true;
      continue;
    }
    if (answer.cutShort) {
      io.err << "qspatch: " << escaped(path)
             << " is cut short; only the records before the cut were checked\n";
    }
    const std::string_view answerText = check.needsPatch ? "Yes" : "No";
    if (parsed->books) {
      lvpatch.addRow({lvpatch.own(path), answerText, lvpatch.own(answer.bookLines)});
    } else {
      lvpatch.addRow({lvpatch.own(path), answerText});
    }
    // Its lines are in lvpatch now.
    answer.bookLines = std::string();
  }

  // Modules that could not be read have no row. With three paths, one unreadable, one needing a
  // patch and one not, the last line says "1 of 2" and the status is 1, since unreadable outranks
  // needing.
  size_t needing = 0;
  for (size_t row = 0; row < lvpatch.rowCount(); ++row) {
    const std::string_view answer = lvpatch.cell(row, 1);
    if (answer == "Yes") ++needing;
    // The third cell is printed unescaped: bookLine has already escaped its texts and ended each
    // line.
    io.out << answer << '\t' << escaped(lvpatch.cell(row, 0)) << '\n' << lvpatch.cell(row, 2);
  }
  io.out << needing << " of " << lvpatch.rowCount() << " module(s) need patching\n";
  if (unreadable) return kExitUnreadable;
  return needing > 0 ? kExitNeedsPatch : kExitOk;
}

}  // namespace qs::cli
