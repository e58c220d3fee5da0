#include <iostream>

#include "cli/escape.h"
#include "cli/table_print.h"
#include "cli/verbs.h"
#include "module/module_index.h"
#include "module/reference_file.h"
#include "platform/file_system.h"

namespace qs::cli {

const std::string_view kIndexUsage =
    "usage: qspatch index FILE\n"
    "  reads FILE as a module, whatever its name, and prints its record table\n"
    "  [lvsource], its book table [lvdata] and the book display list [lvdisplay]:\n"
    "  each a line with the name in brackets, a line of captions, one line per row\n"
    "  and an empty line; cells are tab-separated\n"
    "  exit status: 0 done, 1 FILE could not be read\n";

const std::string_view kRefUsage =
    "usage: qspatch ref [FILE]\n"
    "  prints the script reference table [lvref] of FILE, by default of the shipped\n"
    "  QSScripts.dat beside this program, in the form of index\n"
    "  exit status: 0 done, 1 FILE could not be read\n";

namespace {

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
  if (args.size() != 1) {
    io.err << kIndexUsage;
    return kExitUsage;
  }
  ReadStream stream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  const bool opened = indexing(args[0], [&] {
    if (!openOrSay(services.fileSystem, args[0], stream, io)) return false;
    WalkObserver quiet;
    Loadsource(stream, index, lvdisplay, quiet);
    return true;
  });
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
