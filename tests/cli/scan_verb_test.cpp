/*
 * Runs the scan command in-process and checks its exit status, its output lines and its messages.
 * Most tests put modules and a reference table into an in-memory machine through the fixture, then
 * pass arguments through scan() or machine.run() and compare what comes back. One test drives
 * TForm1 over the same files and demands the same rows, so that command and form are held to one
 * behaviour. Another uses files in a temporary folder together with the shipped table. Files must
 * be put in place before the run that names them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/verbs.h"
#include "control/form.h"
#include "module/reference_file.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "run_qspatch.h"
#include "support/fake_registry.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/scripted_toolkit.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::Lines;
using test::linesOf;
using test::record;
using test::subrecord;

// Modules and reference files in memory; "/ref.dat" holds the fixtures' reference entries.
class ScanVerb : public testing::Test {
 protected:
  // Runs before each test, so a test that needs another table can put its own under the same path,
  // as the --books test does.
  void SetUp() override { machine.files.put(reference, test::patchCaseReference()); }
  // Gives the path back so that a file can be stored and named in one expression, even inside a
  // table of cases.
  std::string put(const std::string& path, std::string bytes) {
    machine.files.put(path, std::move(bytes));
    return path;
  }
  // Takes the arguments without the verb and puts "scan" in front. No typed text is passed on, so
  // standard input counts as no terminal.
  test::QspatchRun scan(std::vector<std::string> args) {
    args.insert(args.begin(), "scan");
    return machine.run(args);
  }

  // Googletest builds a new fixture object for each test, so files and unlistable folders set up
  // in one test don't reach the next.
  test::MemoryMachine machine;
  const std::string reference = "/ref.dat";
};

// The book is left at its defaults, which the fixture's table has to list: the "Yes" lines
// expected below rest on that.
std::string needsPatchModule() {
  return test::headerRecord() + test::bookRecord({});
}

// Scan Modules' own steps over the same paths: each module under its group, Scan on
// every module node, the rows of lvpatch in order as "answer\tpath".
Lines scanInForm(FileSystem& fileSystem, const Lines& paths, const std::string& referenceFile) {
  test::ScriptedToolkit toolkit;
  test::FakeRegistry registry;
  TForm1 form(toolkit, Services{fileSystem, registry, referenceFile});
  // The group nodes have to exist before the loop below can add modules under SavesNode and
  // PluginsNode.
  form.buildFixedNodes();
  form.loadReferenceFile();
  for (const std::string& path : paths) {
    const bool save = path.ends_with(".ess");
    form.TreeView1.add(save ? form.SavesNode : form.PluginsNode, path);
  }
  // Scan takes no argument and works on the node that ScanIndex points to, so the form's own
  // member has to be the loop counter. The "Saves" group node turns up within the range and is
  // stepped over, since it is no module.
  for (form.ScanIndex = 2; form.ScanIndex < form.TreeView1.count(); ++form.ScanIndex) {
    if (form.TreeView1.nodeAt(form.ScanIndex)->text != "Saves") form.Scan();
  }
  // EXPECT and not ASSERT, because googletest's ASSERT macros can't be used in a function that
  // returns a value.
  EXPECT_TRUE(toolkit.boxes.empty());
  Lines rows;
  // The answer stands in column 1 and the path in column 0; they are swapped here to match a
  // printed line such as "Yes\t/d/x.esp".
  for (size_t r = 0; r < form.lvpatch.rowCount(); ++r) {
    rows.push_back(std::string(form.lvpatch.cell(r, 1)) + "\t" +
                   std::string(form.lvpatch.cell(r, 0)));
  }
  return rows;
}

TEST_F(ScanVerb, AnswersAsScanDoesForEveryFixtureModule) {
  const std::string modules = "/game/modules";
  Lines paths;
  Lines notModules;  // no header first: qspatch says so where the window answers as for any
  size_t needing = 0;
  for (const test::PatchCase& c : test::patchCases()) {
    paths.push_back(put(test::inFolder(modules, c.name), c.module));
    // The header test comes first, so a fixture without "TES3" is not counted in `needing` even if
    // its needsPatch is set.
    if (!c.module.starts_with("TES3")) {
      notModules.push_back(paths.back());
    } else if (c.needsPatch) {
      ++needing;
    }
  }
  // Without at least one such fixture, the checks on refused files below would pass without
  // testing anything.
  ASSERT_FALSE(notModules.empty());

  // The command gets only the folder and has to find the modules itself, while the form is later
  // given each path.
  const test::QspatchRun cli = scan({"--ref", reference, modules});
  EXPECT_EQ(cli.status, cli::kExitUnreadable);
  Lines lines = linesOf(cli.out);
  const size_t modulesCount = paths.size() - notModules.size();
  // The one extra line is the summary. This has to be an ASSERT, since back() and pop_back() below
  // need a line to work on.
  ASSERT_EQ(lines.size(), modulesCount + 1);
  EXPECT_EQ(lines.back(), std::to_string(needing) + " of " + std::to_string(modulesCount) +
                              " module(s) need patching");
  // The form's rows have no summary line, so it goes before the two lists are compared.
  lines.pop_back();
  Lines inForm = scanInForm(machine.files, paths, reference);
  // Drops the form's rows for files the command refuses. The path is what follows the tab: in
  // "No\t/a.esp" the tab is at 2, so the path starts at 3.
  std::erase_if(inForm, [&](const std::string& row) {
    return std::find(notModules.begin(), notModules.end(), row.substr(row.find('\t') + 1)) !=
           notModules.end();
  });
  // Compares whole lists, so the order of the rows has to agree as well as the answers.
  EXPECT_EQ(lines, inForm);
  for (const std::string& path : notModules) {
    EXPECT_NE(cli.err.find(path + " is not a plugin or saved game"), std::string::npos) << cli.err;
  }

  // Checks against the fixtures' own answers too, because a mistake shared by form and command
  // would pass the comparison above.
  for (const test::PatchCase& c : test::patchCases()) {
    if (!c.module.starts_with("TES3")) continue;
    const std::string line =
        std::string(c.needsPatch ? "Yes" : "No") + "\t" + test::inFolder(modules, c.name);
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // Cut modules are checked and said to be cut.
  EXPECT_NE(cli.err.find("cut_after_whole_book.esp is cut short"), std::string::npos) << cli.err;
}

TEST_F(ScanVerb, AFolderMeansItsPluginsAndSavesInThePatchListsOrder) {
  const std::string x = put(test::inFolder("/d", "x.esp"), needsPatchModule());
  const std::string y = put(test::inFolder("/d", "Y.ESS"), test::headerRecord());
  const std::string b = put(test::inFolder("/d", "b.Esp"), needsPatchModule());
  // These files hold a module that needs a patch, so one taken by mistake would show as an extra
  // "Yes" line and a higher count.
  put(test::inFolder("/d", "z.esm"), needsPatchModule());
  put(test::inFolder("/d", "w.esp.bak"), needsPatchModule());
  put(test::inFolder("/d", "notes.txt"), "");
  put(test::inFolder(test::inFolder("/d", "q.esp"), "inside.esp"),
      needsPatchModule());  // a folder named like a plugin

  // Also covers the joined spelling "--ref=value"; the other tests give the value as a separate
  // argument.
  const test::QspatchRun cli = scan({"--ref=" + reference, "/d"});
  EXPECT_EQ(cli.status, cli::kExitNeedsPatch) << cli.err;
  // lstrcmpA order: letters before case, unlike byte order (which puts "Y" first).
  EXPECT_EQ(linesOf(cli.out),
            (Lines{"Yes\t" + b, "Yes\t" + x, "No\t" + y, "2 of 3 module(s) need patching"}));
  EXPECT_EQ(cli.err, "");
}

TEST_F(ScanVerb, AFolderThatCannotBeListedIsSaidAndTheRestChecked) {
  const std::string x = put(test::inFolder("/d", "x.esp"), needsPatchModule());
  put(test::inFolder("/locked", "y.esp"), needsPatchModule());
  // Makes listing this folder fail although it holds a plugin. That plugin must then be missing
  // from the total, which stays "1 of 1".
  machine.folders.unlistable.insert("/locked");
  const test::QspatchRun cli = scan({"--ref", reference, "/locked", "/d"});
  EXPECT_EQ(cli.status, cli::kExitUnreadable);
  EXPECT_EQ(cli.lines(), (Lines{"Yes\t" + x, "1 of 1 module(s) need patching"}));
  EXPECT_EQ(cli.err, "qspatch: cannot list /locked: Permission denied\n");
}

// Repeated paths are not merged: both the lines and the two numbers in the summary count the
// module twice.
TEST_F(ScanVerb, AModuleListedTwiceIsCheckedTwice) {
  const std::string module = put("/twice.esp", needsPatchModule());
  const test::QspatchRun cli = scan({"--ref", reference, module, module});
  EXPECT_EQ(linesOf(cli.out),
            (Lines{"Yes\t" + module, "Yes\t" + module, "2 of 2 module(s) need patching"}));
}

TEST_F(ScanVerb, ExitStatusTellsTheOutcome) {
  const std::string needs = put("/needs.esp", needsPatchModule());
  const std::string fine = put("/fine.esp", test::headerRecord());
  const std::string missing = "/missing.esp";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // "" when nothing is printed
    // A part of the expected message. Empty means that nothing at all may be written to the error
    // stream.
    std::string errHas;
  };
  // The put() inside the table runs while the array is being built, so "/empty.dat" exists before
  // the first case is run.
  const Case cases[] = {
      {{}, cli::kExitUsage, "", "no module or folder given"},
      {{"--ref"}, cli::kExitUsage, "", "option '--ref' needs a value"},
      {{"--refs", reference, fine}, cli::kExitUsage, "", "unknown option '--refs'"},
      {{"-v", fine}, cli::kExitUsage, "", "unknown option '-v'"},
      {{"--encoding", "koi8r", fine},
       cli::kExitUsage,
       "",
       "option '--encoding' does not take 'koi8r' (win1250, win1251 or win1252)"},
      {{"--encoding=WIN1251", fine}, cli::kExitUsage, "", "does not take 'WIN1251'"},
      {{fine, "--encoding"}, cli::kExitUsage, "", "option '--encoding' needs a value"},
      {{"--ref", reference, "--encoding=win1251", fine},
       cli::kExitOk,
       "No\t" + fine + "\n0 of 1 module(s) need patching\n",
       ""},
      {{"--ref", reference}, cli::kExitUsage, "", "usage: qspatch scan"},
      {{"--ref", reference, fine},
       cli::kExitOk,
       "No\t" + fine + "\n0 of 1 module(s) need patching\n",
       ""},
      {{"--ref", reference, fine, needs},
       cli::kExitNeedsPatch,
       "No\t" + fine + "\nYes\t" + needs + "\n1 of 2 module(s) need patching\n",
       ""},
      // Unreadable wins over needing a patch; the readable ones are still listed.
      {{"--ref", reference, needs, missing},
       cli::kExitUnreadable,
       "Yes\t" + needs + "\n1 of 1 module(s) need patching\n",
       "cannot open " + missing},
      {{"--ref", "/nothing.dat", needs}, cli::kExitUnreadable, "", "cannot open"},
      // No reference entries: nothing needs patching.
      {{"--ref", put("/empty.dat", ""), needs},
       cli::kExitOk,
       "No\t" + needs + "\n0 of 1 module(s) need patching\n",
       ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    const test::QspatchRun outcome = scan(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
    // find("") succeeds on any string, so the check above proves nothing for an empty errHas and
    // this one is needed.
    if (c.errHas.empty()) {
      EXPECT_EQ(outcome.err, "");
    }
  }
}

TEST_F(ScanVerb, OptionsEndAtTheDoubleDash) {
  // Both names look like options. "-odd" is shielded by the double dash, and "--ref.esp" is only
  // met when the folder is expanded.
  const std::string odd = put(test::inFolder("-odd", "--ref.esp"), needsPatchModule());
  const test::QspatchRun outcome = scan({"--ref", reference, "--", "-odd"});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  EXPECT_EQ(linesOf(outcome.out)[0], "Yes\t" + odd);
}

// On the machine's own files: the shipped table lies beside the test programs.
TEST(ScanVerbOnDisk, UsesTheShippedReferenceTableByDefault) {
  // The test programs are built beside QSScripts.dat, as qspatch is.
  ASSERT_EQ(referenceFilePath(),
            std::filesystem::path(QS_REFERENCE_FILE).make_preferred().string());
  test::TempDir dir;
  test::Book listed;
  // The two books differ only in their model, so the answers depend on whether the shipped table
  // lists it.
  listed.model = "m\\Text_Quarto_02.nif";
  test::Book unlisted;
  unlisted.model = "m\\Not_Listed.nif";
  const std::string needs = dir.write("needs.esp", test::headerRecord() + test::bookRecord(listed));
  const std::string fine = dir.write("fine.esp", test::headerRecord() + test::bookRecord(unlisted));
  // The first round leaves the table to the default and the second names it; both have to give the
  // same result.
  for (const Lines& refArgs : {Lines{}, Lines{"--ref", QS_REFERENCE_FILE}}) {
    Lines args = refArgs;
    args.push_back(needs);
    args.push_back(fine);
    args.insert(args.begin(), "scan");
    const test::QspatchRun outcome = test::runQspatch(args);
    EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
    // fine.esp comes first although it was passed last: modules named one by one are sorted as
    // well.
    EXPECT_EQ(outcome.lines(),
              (Lines{"No\t" + fine, "Yes\t" + needs, "1 of 2 module(s) need patching"}));
  }
}

TEST_F(ScanVerb, ControlBytesInAPathStayOnTheirLine) {
  const std::string odd = put("/a\nb\x7F\xE9.esp", test::headerRecord());
  const test::QspatchRun outcome = scan({"--ref", reference, odd});
  EXPECT_EQ(outcome.lines()[0], "No\t/a\\x0Ab\\x7F\\xE9.esp");
}

// Leaving out `script` gives a book without one; passing a value gives a book that already has its
// own.
test::Book bookOf(std::string id, std::string model, std::optional<std::string> script = {}) {
  test::Book book;
  book.id = std::move(id);
  book.model = std::move(model);
  book.script = std::move(script);
  return book;
}

TEST_F(ScanVerb, BooksSaysWhatEachBookWouldGainOrWhyNot) {
  // The last entry's SCRI holds nothing.
  machine.files.put(reference, test::referenceFile({{"m\\Octavo.nif", "qs_octavo", ""},
                                                    {"m\\Octavo.nif", "qs_named", "Named"}}) +
                                   subrecord("MODL", test::z("m\\Bare.nif")) +
                                   subrecord("SCRI", "") + subrecord("NAME", ""));
  // The three bytes after the last subrecord are too few to form another, so the record is not
  // filled exactly.
  std::string odd = record("BOOK", subrecord("NAME", test::z("odd")) +
                                       subrecord("MODL", test::z("m\\Octavo.nif")) + "xyz");
  // In the sum below, 16 is the length of the record's header, which its stored length leaves out.
  // If the rest took 100 bytes, 16777110 characters would be added, giving 16777210: five below
  // 0xFFFFFF, less than a subrecord's own header needs.
  test::Book huge = bookOf("huge", "m\\Octavo.nif");
  // Its record's length a few bytes short of the largest: no room for a SCRI subrecord.
  huge.text.append(0xFFFFFF - 5 - (test::bookRecord(huge).size() - 16), 'x');
  // "scripted" has a script already and "other" has a model the table lacks, so neither gets a
  // line in the output below. The remaining books are reported in the order they have in the file.
  const std::string a =
      put("/a.esp", test::headerRecord() + test::bookRecord(bookOf("plain\tid", "m\\octavo.NIF")) +
                        test::bookRecord(bookOf("named", "m\\Octavo.nif")) +
                        test::bookRecord(bookOf("scripted", "m\\Octavo.nif", "own")) +
                        test::bookRecord(bookOf("other", "m\\Other.nif")) +
                        test::bookRecord(bookOf("bare\xE9", "m\\Bare.nif")) + odd +
                        test::bookRecord(huge));
  const std::string c = put("/c.esp", test::headerRecord());

  const test::QspatchRun cli = scan({"--books", "--ref", reference, c, a});
  EXPECT_EQ(cli.status, cli::kExitNeedsPatch) << cli.err;
  EXPECT_EQ(cli.lines(),
            (Lines{"Yes\t/a.esp", "gains\t/a.esp\tplain\\x09id\tm\\octavo.NIF\tqs_octavo",
                   "gains\t/a.esp\tnamed\tm\\Octavo.nif\tqs_named",
                   "cannot\t/a.esp\tbare\\xE9\tm\\Bare.nif\tno entry of the table for it holds "
                   "a script.",
                   "cannot\t/a.esp\todd\tm\\Octavo.nif\tits subrecords do not fill its record as "
                   "the book table reads them.",
                   "cannot\t/a.esp\thuge\tm\\Octavo.nif\tits record would grow past the largest "
                   "length a record holds.",
                   "No\t/c.esp", "1 of 2 module(s) need patching"}));
  // Without --books the same scan says only Yes and No.
  EXPECT_EQ(scan({"--ref", reference, c, a}).lines(),
            (Lines{"Yes\t/a.esp", "No\t/c.esp", "1 of 2 module(s) need patching"}));
}

// A file whose first record is no header: no Yes or No of its own, whatever books it holds.
TEST_F(ScanVerb, AFileThatIsNoModuleIsSaidToBeNone) {
  const std::string good = put("/good.esp", needsPatchModule());
  // Five ways to lack a header: no bytes, a name cut after three, another header's name, a book
  // placed before the header, and plain text.
  const std::vector<std::string> odd = {
      put("/empty.esp", ""), put("/short.esp", "TES"),
      put("/oblivion.esp", test::record("TES4", test::subrecord("HEDR", "h"))),
      put("/headless.esp",
          test::bookRecord(bookOf("headless", "m\\Octavo.nif")) + test::headerRecord()),
      put("/notes.ess", "Just some text that a player saved under the wrong name.\n")};
  // Both verbs share one machine, so scan goes first, while good.esp is still unpatched.
  for (const char* verb : {"scan", "patch"}) {
    SCOPED_TRACE(verb);
    std::vector<std::string> args = {verb, "--ref", reference};
    args.insert(args.end(), odd.begin(), odd.end());
    args.push_back(good);
    const test::QspatchRun run = machine.run(args);
    EXPECT_EQ(run.status, cli::kExitUnreadable);
    EXPECT_EQ(run.lines(), std::string(verb) == "scan"
                               ? (Lines{"Yes\t/good.esp", "1 of 1 module(s) need patching"})
                               : (Lines{"patched\t/good.esp", "1 module(s) patched"}));
    for (const std::string& path : odd) {
      EXPECT_NE(run.err.find("qspatch: " + path + " is not a plugin or saved game\n"),
                std::string::npos)
          << run.err;
      // No backup beside a refused file, whichever verb ran.
      EXPECT_FALSE(machine.files.exists(path + ".bak")) << path;
    }
  }
}

TEST_F(ScanVerb, BooksIsAnOptionOfScanAlone) {
  const std::string module = put("/m.esp", needsPatchModule());
  // The other arguments are valid for patch, which leaves --books as the cause of the usage
  // status.
  EXPECT_EQ(machine.run({"patch", "--books", "--ref", reference, module}).status, cli::kExitUsage);
}

}  // namespace
}  // namespace qs
