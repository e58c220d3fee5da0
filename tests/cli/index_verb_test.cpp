// qspatch index and ref: the tables as text, in-process and once through the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "cli/verbs.h"
#include "module/reference_file.h"
#include "platform/path.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"
#include "support/unmapped_file_system.h"

namespace qs {
namespace {

using test::Lines;
using test::linesOf;
using test::record;
using test::subrecord;
using Outcome = test::QspatchRun;

// On a module in memory.
Outcome qspatchOn(const std::string& bytes, const std::vector<std::string>& args) {
  // The bytes are always stored as /m.esp, so the arguments must name that path to reach them; any
  // other path is missing on this machine.
  test::MemoryMachine machine;
  machine.files.put("/m.esp", bytes);
  return machine.run(args);
}

// Runs with the default services, for tests that use files on the real disk or the reference file
// that is shipped.
Outcome qspatch(const std::vector<std::string>& args) {
  return test::runQspatch(args);
}

const std::string kSourceCaptions = "ID\tName\tOffset\tSize\tType\tModel";
// Nine groups of text, offset and size, from BOOK to ENAM, then four single columns: 31 cells in a
// full row.
const std::string kBookCaptions =
    "BOOK\tOffset\tSize\tNAME\tOffset\tSize\tMODL\tOffset\tSize\tFNAM\tOffset\tSize\tBKDT\tOffset"
    "\tSize\tSCRI\tOffset\tSize\tITEX\tOffset\tSize\tTEXT\tOffset\tSize\tENAM\tOffset\tSize\tTotal "
    "Size Offset\tTotal Size\tMatch Size\tBK/Scroll";

// TES3 (25 bytes), a book (81 bytes at 25), a MISC (42 bytes at 106).
std::string smallModule() {
  // The offsets in the tests follow from these lengths. A record header takes 16 bytes and a
  // subrecord header 8, so TES3 is 16 + 8 + 1 = 25 bytes and the book 16 + 11 + 11 + 16 + 17 + 10
  // = 81. Changing any text here moves every number behind it.
  std::string bkdt(9, '\0');
  bkdt[8] = 1;
  return record("TES3", subrecord("HEDR", "h")) +
         record("BOOK", subrecord("NAME", test::z("bk")) + subrecord("MODL", "m\\a") +
                            subrecord("FNAM", "Tab\there") + subrecord("BKDT", bkdt) +
                            subrecord("SCRI", "QS")) +
         record("MISC",
                subrecord("NAME", "misc") + subrecord("FNAM", "\xE9t\xE9") + std::string(3, '.'));
}

// Module text is printed byte by byte, whatever code page the machine's game is in.
TEST(IndexVerb, PrintsModuleTextInItsOwnBytes) {
  const std::string title = "\xCA\xED\xE8\xE3\xE0";  // "Книга" in Windows-1251
  const std::string bytes =
      record("TES3", subrecord("HEDR", "h")) +
      record("BOOK", subrecord("NAME", test::z("bk")) + subrecord("MODL", test::z("m\\a")) +
                         subrecord("FNAM", test::z(title)));
  test::MemoryMachine machine;
  machine.files.put("/m.esp", bytes);
  // With this code page at hand, a verb that decoded the title would print Cyrillic letters where
  // the test expects \xCA and the rest.
  machine.registry.acp = "1251";
  const Outcome outcome = machine.run({"index", "/m.esp"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Every byte of the title as it stands, none turned into UTF-8.
  EXPECT_NE(outcome.out.find("\t\\xCA\\xED\\xE8\\xE3\\xE0\\x00\t"), std::string::npos)
      << outcome.out;
}

#ifndef _WIN32
// The display table in the order of the edition --encoding names; without it in en-US's,
// whatever the prefix. (On Windows the user locale orders.)
TEST(IndexVerb, EncodingOrdersTheDisplayTable) {
  // "Книга", "Аист" in Windows-1251, and "cat".
  std::string bytes = record("TES3", subrecord("HEDR", "h"));
  for (const std::string name : {"\xCA\xED\xE8\xE3\xE0", "\xC0\xE8\xF1\xF2", "cat"}) {
    bytes += record("BOOK", subrecord("NAME", test::z("bk")) + subrecord("MODL", test::z("m")) +
                                subrecord("FNAM", test::z(name)));
  }
  // Runs the arguments on a fresh machine and returns the first cell of each row in the display
  // table, in the order printed.
  const auto displayNames = [&](const std::vector<std::string>& args) {
    test::MemoryMachine machine;
    machine.files.put("/m.esp", bytes);
    machine.registry.acp = "1251";
    const Outcome outcome = machine.run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const Lines lines = outcome.lines();
    Lines names;
    const auto table = std::find(lines.begin(), lines.end(), "[lvdisplay]");
    // Skips the table's title and its captions. The minimum keeps the iterator inside the lines if
    // the table is absent or cut short: the result is then an empty list and a failed comparison,
    // not a read past the end.
    for (auto line = table + std::min<std::ptrdiff_t>(2, lines.end() - table); line != lines.end();
         ++line) {
      // The blank line that closes the table is no row.
      if (!line->empty()) names.push_back(line->substr(0, line->find('\t')));
    }
    return names;
  };
  // In a Russian order the Latin word comes first and then А before К. Read as Windows-1252 the
  // same bytes are "Àèñò" and "Êíèãà", which sort like a and e, so "cat" falls between them.
  const Lines russian = {"cat\\x00", "\\xC0\\xE8\\xF1\\xF2\\x00", "\\xCA\\xED\\xE8\\xE3\\xE0\\x00"};
  const Lines western = {"\\xC0\\xE8\\xF1\\xF2\\x00", "cat\\x00", "\\xCA\\xED\\xE8\\xE3\\xE0\\x00"};
  EXPECT_EQ(displayNames({"index", "--encoding", "win1251", "/m.esp"}), russian);
  EXPECT_EQ(displayNames({"index", "--encoding=win1251", "/m.esp"}), russian);
  EXPECT_EQ(displayNames({"index", "/m.esp"}), western);
  EXPECT_EQ(displayNames({"index", "--encoding", "win1252", "/m.esp"}), western);
}
#endif

TEST(IndexVerb, PrintsTheThreeTablesEscaped) {
  const Outcome outcome = qspatchOn(smallModule(), {"index", "/m.esp"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Offsets count from the start of the file and sizes include the header: "bk" with its zero byte
  // is 3 + 8 = 11 bytes at 25 + 16 = 41. A subrecord the book lacks leaves an empty text and two
  // zeros. Of the last cells, 29 is the record's size field at 25 + 4, and 65 is 81 - 16, which
  // the five subrecords also add up to. The book has no row in the source table.
  EXPECT_EQ(
      linesOf(outcome.out),
      (Lines{"[lvsource]", kSourceCaptions, "\t\t0\t25\tTES3\t",
             // MISC: its FNAM starts 16 bytes short of the end, so its Name is empty.
             "misc\t\t106\t42\tMISC\t", "", "[lvdata]", kBookCaptions,
             "BOOK\t25\t16\tbk\\x00\t41\t11\tm\\a\t52\t11\tTab\\x09here\t63\t16\t"
             "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x01\t79\t17\tQS\t96\t10\t\t0\t0\t\t0\t0"
             "\t\t0\t0\t29\t65\t65\t1",
             "", "[lvdisplay]", "Name\tModel\tScript", "Tab\\x09here\tm\\a\tQS", ""}));
}

TEST(IndexVerb, TablesLongerThanOneWrittenBlockComeWhole) {
  // Some 1.3 MB of lines, written in blocks: none lost, doubled or cut between two blocks.
  std::string module = record("TES3", subrecord("HEDR", "h"));
  Lines expected = {"[lvsource]", kSourceCaptions, "\t\t0\t25\tTES3\t"};
  for (int r = 0; r < 40'000; ++r) {
    const std::string id = "misc_" + std::to_string(r);
    const std::string misc = record("MISC", subrecord("NAME", id) + subrecord("FNAM", "\x01"));
    // module.size() is the offset of the record about to be added, so the line must be built
    // before the append below. The first one reads 25 and 39: after TES3, 16 + 14 + 9 bytes.
    expected.push_back(id + "\t\t" + std::to_string(module.size()) + "\t" +
                       std::to_string(misc.size()) + "\tMISC\t");
    module += misc;
  }
  for (const char* line : {"", "[lvdata]"}) expected.emplace_back(line);
  expected.push_back(kBookCaptions);
  for (const char* line : {"", "[lvdisplay]", "Name\tModel\tScript", ""})
    expected.emplace_back(line);
  const Outcome outcome = qspatchOn(module, {"index", "/m.esp"});
  EXPECT_EQ(outcome.status, 0);
  // Compared as a whole with EXPECT_TRUE, since EXPECT_EQ would print the 40,000 lines on a
  // failure.
  EXPECT_TRUE(outcome.lines() == expected) << "the lines differ";
}

TEST(IndexVerb, AWalkThatEndsEarlyPrintsTheCellsItFilledAndSaysWhere) {
  // Cut inside the book's SCRI data: the book row stops after its BKDT triple.
  const Outcome outcome = qspatchOn(smallModule().substr(0, 97), {"index", "/m.esp"});
  EXPECT_EQ(outcome.status, 0);
  const Lines lines = linesOf(outcome.out);
  // Three titles, three caption lines, one row in each table and a blank line after each: 12. It
  // is an assertion because the checks below index into the lines.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "\t\t0\t25\tTES3\t");
  // The row simply ends after 15 cells, with no empty cells or tabs for the columns that were not
  // reached.
  EXPECT_EQ(lines[6],
            "BOOK\t25\t16\tbk\\x00\t41\t11\tm\\a\t52\t11\tTab\\x09here\t63\t16\t"
            "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x01\t79\t17");
  EXPECT_EQ(lines[10], "");  // the display row that was never filled
  // 25 is where the book starts, not where the bytes ran out. The notice goes to standard error,
  // and the status stays 0 because the tables were printed.
  EXPECT_NE(outcome.err.find("offset 25"), std::string::npos) << outcome.err;
  EXPECT_EQ(linesOf(outcome.err).size(), 1u);
}

TEST(IndexVerb, ReportsWhatItCannotOpenOnOneLine) {
  test::TempDir folder;
  // A folder has to fail just as a missing file does, with a message and no part of a table on
  // standard output.
  for (const std::string& path : {folder.file("missing.esp"), folder.path().string()}) {
    const Outcome outcome = qspatch({"index", path});
    EXPECT_EQ(outcome.status, cli::kExitUnreadable) << path;
    EXPECT_EQ(outcome.out, "") << path;
    const Lines err = linesOf(outcome.err);
    ASSERT_EQ(err.size(), 1u) << outcome.err;
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // system's reason after it open.
    EXPECT_EQ(err[0].rfind("qspatch: cannot open " + path + ": ", 0), 0u) << err[0];
  }
}

TEST(IndexVerb, UsageErrorsAndHelp) {
  // In the last case --encoding takes win1251 as its value, which leaves no file to index. An
  // unknown code page, an empty one and an option without a value are refused as well.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"index"},
                                               {"index", "a", "b"},
                                               {"ref", "a", "b"},
                                               {},
                                               {"index", "--encoding", "utf8", "/m.esp"},
                                               {"index", "--encoding=", "/m.esp"},
                                               {"index", "--encoding"},
                                               {"index", "--encoding", "win1251"}}) {
    const Outcome outcome = qspatchOn("", args);
    EXPECT_EQ(outcome.status, cli::kExitUsage);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err, "");
  }
  const Outcome help = qspatchOn("", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("qspatch index [--encoding CP] FILE"), std::string::npos);
  EXPECT_NE(help.out.find("qspatch ref [FILE]"), std::string::npos);
  // Each verb's own usage, on standard output, before anything is read; after "--" it is a path.
  for (const std::string verb : {"index", "ref", "scan", "patch", "restore"}) {
    SCOPED_TRACE(verb);
    // The second form puts -h after a path, and the machine holds an empty module there: the usage
    // must come without a complaint about that module.
    for (const Lines& args : {Lines{verb, "--help"}, Lines{verb, "/m.esp", "-h"}}) {
      const Outcome asked = qspatchOn("", args);
      EXPECT_EQ(asked.status, 0) << asked.err;
      EXPECT_TRUE(asked.out.starts_with("usage: qspatch " + verb)) << asked.out;
      EXPECT_EQ(asked.err, "");
    }
    // After "--" the word names a file, which does not exist here, so the verb must fail instead
    // of printing its usage.
    EXPECT_NE(qspatchOn("", {verb, "--", "--help"}).status, 0);
  }
  const Outcome version = qspatchOn("", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qspatch " QS_VERSION "\n");  // the project's version in CMake
  EXPECT_EQ(version.err, "");
}

TEST(RefVerb, PrintsTheReferenceTableOfAFileOrTheDefaultOne) {
  test::MemoryMachine machine;
  // Stored with m\b first and printed with m\a first. The offsets still tell where each entry lies
  // in the file: m\b starts at 40 and takes 16 + 13 + 13 bytes, so m\a starts at 82. Its empty
  // NAME gives a blank and two zeros.
  const std::string table =
      test::referenceFile({{"m\\b.nif", "QS_b", "bk_1"}, {"m\\a.nif", "QS_a", ""}});
  machine.files.put("/other.dat", table);
  // The same table under the default path, so that both command lines must print the same lines.
  machine.files.put(machine.services().referenceFile, table);
  for (const Lines& args : {Lines{"ref", "/other.dat"}, Lines{"ref"}}) {
    const Outcome outcome = machine.run(args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.lines(),
              (Lines{"[lvref]", "MODL\tOffset\tSize\tSCRI\tOffset\tSize\tNAME\tOffset\tSize",
                     "m\\a.nif\\x00\t82\t16\tQS_a\\x00\t98\t13\t\t0\t0",
                     "m\\b.nif\\x00\t40\t16\tQS_b\\x00\t56\t13\tbk_1\\x00\t69\t13", ""}));
  }
}

TEST(RefVerb, WithoutAFileReadsTheShippedOne) {
  const Outcome outcome = qspatch({"ref"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const Lines lines = linesOf(outcome.out);
  // A lower bound, so that entries can be added to the shipped table without touching the test. It
  // also guards lines[0] below.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "[lvref]");
  EXPECT_NE(outcome.out.find("m\\Text_Octavo_01.nif\\x00\t"), std::string::npos);
}

TEST(IndexVerb, TheBuiltProgramPrintsWhatTheVerbPrints) {
  test::TempDir folder;
  const std::string path = folder.write("small.esp", smallModule());
  // The quotes keep a path with spaces in one piece when the shell splits the command.
  std::string command = "\"" + programFolder() + "qspatch\" index \"" + path + "\"";
#ifdef _WIN32
  // cmd /c drops the first and the last quote of a command line that starts with one.
  command = "\"" + command + "\"";
#endif
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  std::array<char, 4096> chunk;
  // fread returns 0 at the end of the output, which ends the loop. Only the bytes it reports are
  // appended, as a block may be partly filled and has no closing zero.
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    printed.append(chunk.data(), got);
  }
  // Zero here means that the program itself exited with 0; the pipe must be closed to learn it.
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(printed, qspatch({"index", path}).out);
}

// A module larger than the memory there is: every verb that indexes says so, exit 1. The
// memory runs out while its bytes are read into memory.
class MemoryRunsOut : public test::UnmappedFileSystem {
 public:
  // Only a path ending in Huge.esp gets the failing input. The reference file goes through
  // untouched, so scan and patch get past it and fail on the module.
  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    if (!path.ends_with("Huge.esp")) return UnmappedFileSystem::openRead(path);
    return std::make_unique<Input>(UnmappedFileSystem::openRead(path));
  }

 private:
  // Opening the file and asking its size both work, and the first read throws, so the error arises
  // in the middle of indexing and not at the open.
  class Input : public InputFile {
   public:
    explicit Input(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
    uint64_t size() const override { return file_->size(); }
    void readAt(uint64_t, char*, size_t) override { throw std::bad_alloc(); }

   private:
    std::unique_ptr<InputFile> file_;
  };
};

TEST(EveryIndexingVerb, SaysWhenThereIsNotMemoryEnoughToIndexAModule) {
  test::TempDir dir;
  const std::string path = dir.write("Huge.esp", test::headerRecord());
  const std::string ref = dir.write("QSScripts.dat", test::referenceFile({}));
  MemoryRunsOut files;
  test::MemoryMachine machine;
  // The machine is given the address of a local object, so files has to live as long as the runs
  // do.
  machine.fileSystem = &files;
  const std::vector<std::vector<std::string>> runs = {
      {"index", path}, {"scan", "--ref", ref, path}, {"patch", "--ref", ref, path}};
  for (const std::vector<std::string>& args : runs) {
    const Outcome outcome = machine.run(args);
    EXPECT_EQ(outcome.status, 1) << args[0];
    // The whole of standard error is compared, so each verb must give this one line and add
    // nothing of its own.
    EXPECT_EQ(outcome.err, "qspatch: not enough memory to index " + cli::escaped(path) + "\n")
        << args[0];
  }
}

}  // namespace
}  // namespace qs
