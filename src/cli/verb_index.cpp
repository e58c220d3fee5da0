/*
 * Implements two verbs that load a file and print its tables. Both open it through openOrSay, fill
 * the tables in one walk and only then print, with tables going to io.out, complaints to io.err
 * and the outcome in the returned exit status. The index verb also sets the ANSI order, which it
 * does before the display list is made and filled.
 */
#include <iostream>
#include <optional>
#include <string_view>

#include "cli/escape.h"
#include "cli/table_print.h"
#include "cli/verbs.h"
#include "module/module_index.h"
#include "module/reference_file.h"
#include "platform/ansi_order.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

namespace qs::cli {

// The default named in this text comes from kDefaultCodePage in runIndex, so the two must change
// together.
const std::string_view kIndexUsage =
    "usage: qspatch index [--encoding CP] FILE\n"
    "  reads FILE as a module, whatever its name, and prints its record table\n"
    "  [lvsource], its book table [lvdata] and the book display list [lvdisplay]:\n"
    "  each a line with the name in brackets, a line of captions, one line per row\n"
    "  and an empty line; cells are tab-separated; the display list in the order\n"
    "  of the edition of code page CP (win1250, win1251 or win1252; by default\n"
    "  win1252)\n"
    "  exit status: 0 done, 1 FILE could not be read\n";

const std::string_view kRefUsage =
    "usage: qspatch ref [FILE]\n"
    "  prints the script reference table [lvref] of FILE, by default of the shipped\n"
    "  QSScripts.dat beside this program, in the form of index\n"
    "  exit status: 0 done, 1 FILE could not be read\n";

namespace {

// Returns false once the failure is reported, so callers only have to pick the exit status.
// Exceptions other than OpenError pass through.
bool openOrSay(FileSystem& fileSystem, const std::string& path, ReadStream& stream, Streams& io) {
  try {
    stream = ReadStream::openFile(fileSystem, path);
    return true;
  } catch (const OpenError& error) {
    // The reason names the path already.
    io.err << "qspatch: cannot open " << escaped(error.what()) << '\n';
    return false;
  }
}

}  // namespace

int runIndex(Args args, Streams& io, const Services& services) {
  // --encoding CP (or --encoding=CP): the display table in that edition's order.
  std::optional<CodePage> encoding;
  // The prefix test also catches --encoding with nothing after it and misspellings such as
  // --encodings; these leave value empty for codePageNamed to judge.
  if (!args.empty() && args[0].starts_with("--encoding")) {
    std::string_view value;
    if (args[0].starts_with("--encoding=")) {
      value = std::string_view(args[0]).substr(std::string_view("--encoding=").size());
      args = args.subspan(1);
    } else if (args[0] == "--encoding" && args.size() > 1) {
      value = args[1];
      args = args.subspan(2);
    }
    encoding = codePageNamed(value);
    if (!encoding) {
      io.err << "qspatch: option '--encoding' does not take '" << escaped(value)
             << "' (win1250, win1251 or win1252)\n"
             << kIndexUsage;
      return kExitUsage;
    }
  }
  // The option is recognised only in first place: "--encoding win1251 a.esp" leaves one argument
  // here, while "a.esp --encoding win1251" leaves three and gets the usage text.
  if (args.size() != 1) {
    io.err << kIndexUsage;
    return kExitUsage;
  }
  setAnsiOrder(encoding.value_or(kDefaultCodePage));
  ReadStream stream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  const bool opened = indexing(args[0], [&] {
    if (!openOrSay(services.fileSystem, args[0], stream, io)) return false;
    WalkObserver quiet;
    Loadsource(stream, index, lvdisplay, quiet);
    return true;
  });
  // Leaving before the first print keeps io.out empty when the file could not be opened.
  if (!opened) return kExitUnreadable;
  printSourceTable(io.out, index);
  printBookTable(io.out, index);
  printReportList(io.out, "lvdisplay", lvdisplay);
  // The walk ending early is no error of the program's (the tables stay as it left
  // them), but whoever reads them should know they list only part of the module.
  if (index.walkFailed) {
    io.err << "qspatch: " << escaped(args[0]) << ": a record at offset " << index.walkEnd
           << " runs past the end of the file; the tables stop there\n";
  }
  return kExitOk;
}

int runRef(Args args, Streams& io, const Services& services) {
  if (args.size() > 1) {
    io.err << kRefUsage;
    return kExitUsage;
  }
  // With no argument the path comes from the services, so the default file is opened and reported
  // on just like a named one.
  const std::string path = args.empty() ? services.referenceFile : args[0];
  ReadStream stream;
  if (!openOrSay(services.fileSystem, path, stream, io)) return kExitUnreadable;
  RefTable lvref;
  WalkObserver quiet;
  Loaddat(stream, lvref, quiet);
  printReferenceTable(io.out, lvref);
  return kExitOk;
}

}  // namespace qs::cli
