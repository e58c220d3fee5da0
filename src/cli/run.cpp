/*
 * Chooses what a command line does from its first argument and returns the exit status. The
 * general help and the version are answered directly; any other word is looked up in a table of
 * verbs, whose function gets the remaining arguments, the streams and the services. A request for
 * a verb's usage is answered before that function is called. Running out of memory inside a verb
 * is reported here, while other exceptions pass through to the caller.
 */
#include <iostream>
#include <string_view>

#include "cli/escape.h"
#include "cli/verbs.h"

namespace qs::cli {

namespace {

// Goes to out when asked for and to err when no argument is given. It is plain text, separate from
// the usage texts the verbs have, so a changed option must be edited here too.
constexpr std::string_view kHelp =
    "qspatch: checks and patches game modules so their books carry the Quillspin scripts.\n"
    "\n"
    "usage:\n"
    "  qspatch index [--encoding CP] FILE\n"
    "                         print the record, book and display tables of a module,\n"
    "                         the display table in the order of CP's edition\n"
    "  qspatch ref [FILE]     print the script reference table (default: the shipped\n"
    "                         QSScripts.dat beside this program)\n"
    "  qspatch scan [--ref FILE] [--active] [--encoding CP] [--books] [PATH...]\n"
    "                         tell which modules need patching (a folder: its .esp\n"
    "                         and .ess files; --active: the game's active plugins,\n"
    "                         their names in code page CP: win1250, win1251 or\n"
    "                         win1252, by default the Wine prefix's or win1252),\n"
    "                         against the shipped table or FILE; --books: which\n"
    "                         book would gain which script, and why others cannot\n"
    "  qspatch patch [--ref FILE] [--active] [--encoding CP] [--yes] [PATH...]\n"
    "                         patch the modules that need it, each after a backup\n"
    "                         PATH.bak; --yes replaces existing backups unasked\n"
    "  qspatch restore [--yes] PATH...\n"
    "                         put each module's backup PATH.bak back, with its time;\n"
    "                         --yes also over a module changed since it was patched\n"
    "  qspatch --help         this text\n"
    "  qspatch --version      the version of this program\n"
    "\n"
    "  qspatch VERB --help    the usage of that verb\n"
    "\n"
    "scan --books adds, after a module's line, one line per book that patch would\n"
    "give a script: \"gains\", the path, the book's ID, its model and the script; and\n"
    "one per book that lacks a script the table lists for it but cannot be given one:\n"
    "\"cannot\", the path, ID, model and why. Fields are tab-separated, texts without\n"
    "their closing zero byte.\n"
    "\n"
    "Every verb writes paths, texts and reasons with one escape, so that each line\n"
    "reads back to the very bytes: a control byte (below 0x20, and 0x7F) and a byte\n"
    "from 0x80 on that is not part of a UTF-8 character from U+00A0 on are written\n"
    "as \\xNN, two upper-case hex digits; so is a backslash that \"x\" and two hex\n"
    "digits follow (as \\x5C). To read a line back, \\xHH is the byte HH and any other\n"
    "backslash is itself.\n"
    "\n"
    "Long work shows its progress on standard error when that is a terminal.\n"
    "\n"
    "scan and patch take --openmw for the plugins of OpenMW's content list, in load\n"
    "order (the user's openmw.cfg over the global one), or --openmw-config FILE for\n"
    "the list of that file alone; --prefix DIR for the game of that Wine prefix, and\n"
    "--game DIR for a game folder with no prefix, each in place of the search for\n"
    "the game that --active makes; --mo2 INSTANCE [--profile NAME] for the plugins of\n"
    "a Mod Organizer 2 profile, each patched in the mod folder where it lives.\n"
    "\n"
    "exit status: 0 done, 1 a file could not be read (patch, restore: or written)\n"
    "or is not a plugin or saved game (its first record is no TES3 header), 2 usage\n"
    "error, 3 some module needs patching (restore: was left as it was)\n";

struct Verb {
  std::string_view name;
  int (*run)(Args, Streams&, const Services&);
  // The address rather than a copy: the text is read only when help is printed, so the table does
  // not depend on which of the two is initialised first.
  const std::string_view* usage;
};

// Names are compared exactly, case included. A new verb needs a row here and its own lines in
// kHelp, which is not built from this table.
const Verb kVerbs[] = {
    {"index", runIndex, &kIndexUsage},       {"ref", runRef, &kRefUsage},
    {"scan", runScan, &kScanUsage},          {"patch", runPatch, &kPatchUsage},
    {"restore", runRestore, &kRestoreUsage},
};

bool isHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

// --help among a verb's options, which "--" ends.
bool asksForHelp(Args args) {
  for (const std::string& arg : args) {
    // After "--" the rest are operands, so "scan -- --help" goes to the verb. Before it, help wins
    // even where an option would expect a value: "scan --ref --help" prints the usage.
    if (arg == "--") return false;
    if (isHelp(arg)) return true;
  }
  return false;
}

}  // namespace

int run(Args args, Streams& io, const Services& services) {
  if (args.empty()) {
    io.err << kHelp;
    return kExitUsage;
  }
  // The bare word "help" counts only as the first argument; after a verb it is passed on like any
  // other operand.
  if (isHelp(args[0]) || args[0] == "help") {
    io.out << kHelp;
    return kExitOk;
  }
  if (args[0] == "--version") {
    io.out << "qspatch " QS_VERSION "\n";
    return kExitOk;
  }
  for (const Verb& verb : kVerbs) {
    if (args[0] != verb.name) continue;
    // Checked before the verb runs, so a request for help succeeds even beside options that the
    // verb would refuse.
    if (asksForHelp(args.subspan(1))) {
      io.out << *verb.usage;
      return kExitOk;
    }
    try {
      return verb.run(args.subspan(1), io, services);
    } catch (const NotEnoughMemory& error) {
      // Pushes out the lines already written, so that they come before the error when both streams
      // lead to the same place.
      io.out << std::flush;
      io.err << "qspatch: " << error.what() << '\n';
      return kExitUnreadable;
    }
  }
  // Reached when no row matched, also when an option comes before the verb: "--yes patch" is
  // reported as unknown command '--yes'.
  io.err << "qspatch: unknown command '" << escaped(args[0]) << "' (see qspatch --help)\n";
  return kExitUsage;
}

}  // namespace qs::cli
