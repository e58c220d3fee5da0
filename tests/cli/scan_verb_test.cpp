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

using Lines = std::vector<std::string>;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome scan(std::vector<std::string> args) {
  args.insert(args.begin(), "scan");
  const test::QspatchRun run = test::runQspatch(args);
  return {run.status, run.out, run.err};
}

using test::linesOf;

std::string needsPatchModule() {
  return test::headerRecord() + test::bookRecord({});
}

// Scan Modules' own steps over the same paths: each module under its group, Scan on
// every module node, the rows of lvpatch in order as "answer\tpath".
Lines scanInForm(const Lines& paths, const std::string& referenceFile) {
  test::ScriptedToolkit toolkit;
  test::FakeRegistry registry;
  TForm1 form(toolkit, Services{systemFileSystem(), registry, referenceFile});
  form.buildFixedNodes();
  form.loadReferenceFile();
  for (const std::string& path : paths) {
    const bool save = path.ends_with(".ess");
    form.TreeView1.add(save ? form.SavesNode : form.PluginsNode, path);
  }
  for (form.ScanIndex = 2; form.ScanIndex < form.TreeView1.count(); ++form.ScanIndex) {
    if (form.TreeView1.nodeAt(form.ScanIndex)->text != "Saves") form.Scan();
  }
  EXPECT_TRUE(toolkit.boxes.empty());
  Lines rows;
  for (size_t r = 0; r < form.lvpatch.rowCount(); ++r) {
    rows.push_back(std::string(form.lvpatch.cell(r, 1)) + "\t" +
                   std::string(form.lvpatch.cell(r, 0)));
  }
  return rows;
}

TEST(ScanVerb, AnswersAsScanDoesForEveryFixtureModule) {
  test::TempDir dir;
  const std::string reference = dir.write("reference.dat", test::patchCaseReference());
  const std::filesystem::path modules = dir.path() / "modules";
  std::filesystem::create_directory(modules);
  Lines paths;
  size_t needing = 0;
  for (const test::PatchCase& c : test::patchCases()) {
    paths.push_back(dir.write("modules/" + c.name, c.module));
    if (c.needsPatch) ++needing;
  }

  const Outcome cli = scan({"--ref", reference, modules.string()});
  EXPECT_EQ(cli.status, cli::kExitNeedsPatch);
  Lines lines = linesOf(cli.out);
  ASSERT_EQ(lines.size(), paths.size() + 1);
  EXPECT_EQ(lines.back(), std::to_string(needing) + " of " + std::to_string(paths.size()) +
                              " module(s) need patching");
  lines.pop_back();
  EXPECT_EQ(lines, scanInForm(paths, reference));

  for (const test::PatchCase& c : test::patchCases()) {
    const std::string line =
        std::string(c.needsPatch ? "Yes" : "No") + "\t" + (modules / c.name).string();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // Cut modules are checked and said to be cut.
  EXPECT_NE(cli.err.find("cut_after_whole_book.esp is cut short"), std::string::npos) << cli.err;
}

TEST(ScanVerb, AFolderMeansItsPluginsAndSavesInThePatchListsOrder) {
  test::TempDir dir;
  const std::string x = dir.write("x.esp", needsPatchModule());
  const std::string y = dir.write("Y.ESS", test::headerRecord());
  const std::string b = dir.write("b.Esp", needsPatchModule());
  dir.write("z.esm", needsPatchModule());
  dir.write("w.esp.bak", needsPatchModule());
  dir.write("notes.txt", "");
  std::filesystem::create_directory(dir.path() / "q.esp");
  const std::string reference = dir.write("ref.dat", test::patchCaseReference());

  const Outcome cli = scan({"--ref=" + reference, dir.path().string()});
  EXPECT_EQ(cli.status, cli::kExitNeedsPatch) << cli.err;
  // lstrcmpA order: letters before case, unlike byte order (which puts "Y" first).
  EXPECT_EQ(linesOf(cli.out),
            (Lines{"Yes\t" + b, "Yes\t" + x, "No\t" + y, "2 of 3 module(s) need patching"}));
  EXPECT_EQ(cli.err, "");
}

TEST(ScanVerb, AModuleListedTwiceIsCheckedTwice) {
  test::TempDir dir;
  const std::string module = dir.write("twice.esp", needsPatchModule());
  const std::string reference = dir.write("ref.dat", test::patchCaseReference());
  const Outcome cli = scan({"--ref", reference, module, module});
  EXPECT_EQ(linesOf(cli.out),
            (Lines{"Yes\t" + module, "Yes\t" + module, "2 of 2 module(s) need patching"}));
}

TEST(ScanVerb, ExitStatusTellsTheOutcome) {
  test::TempDir dir;
  const std::string needs = dir.write("needs.esp", needsPatchModule());
  const std::string fine = dir.write("fine.esp", test::headerRecord());
  const std::string missing = dir.file("missing.esp");
  const std::string reference = dir.write("ref.dat", test::patchCaseReference());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // "" when nothing is printed
    std::string errHas;
  };
  const Case cases[] = {
      {{}, cli::kExitUsage, "", "no module or folder given"},
      {{"--ref"}, cli::kExitUsage, "", "option '--ref' needs a value"},
      {{"--refs", reference, fine}, cli::kExitUsage, "", "unknown option '--refs'"},
      {{"-v", fine}, cli::kExitUsage, "", "unknown option '-v'"},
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
      {{"--ref", dir.file("nothing.dat"), needs}, cli::kExitUnreadable, "", "cannot open"},
      // No reference entries: nothing needs patching.
      {{"--ref", dir.write("empty.dat", ""), needs},
       cli::kExitOk,
       "No\t" + needs + "\n0 of 1 module(s) need patching\n",
       ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += arg + " ";
    SCOPED_TRACE(trace);
    const Outcome outcome = scan(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_NE(outcome.err.find(c.errHas), std::string::npos) << outcome.err;
    if (c.errHas.empty()) {
      EXPECT_EQ(outcome.err, "");
    }
  }
}

TEST(ScanVerb, OptionsEndAtTheDoubleDash) {
  test::TempDir dir;
  const std::string reference = dir.write("ref.dat", test::patchCaseReference());
  std::filesystem::create_directory(dir.path() / "-odd");
  const std::string odd = dir.write("-odd/--ref.esp", needsPatchModule());
  const Outcome outcome = scan({"--ref", reference, "--", dir.file("-odd")});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  EXPECT_EQ(linesOf(outcome.out)[0], "Yes\t" + odd);
}

TEST(ScanVerb, UsesTheShippedReferenceTableByDefault) {
  // The test programs are built beside QSScripts.dat, as qspatch is.
  ASSERT_EQ(referenceFilePath(),
            std::filesystem::path(QS_REFERENCE_FILE).make_preferred().string());
  test::TempDir dir;
  test::Book listed;
  listed.model = "m\\Text_Quarto_02.nif";
  test::Book unlisted;
  unlisted.model = "m\\Not_Listed.nif";
  const std::string needs = dir.write("needs.esp", test::headerRecord() + test::bookRecord(listed));
  const std::string fine = dir.write("fine.esp", test::headerRecord() + test::bookRecord(unlisted));
  for (const Lines& refArgs : {Lines{}, Lines{"--ref", QS_REFERENCE_FILE}}) {
    Lines args = refArgs;
    args.push_back(needs);
    args.push_back(fine);
    const Outcome outcome = scan(args);
    EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
    EXPECT_EQ(linesOf(outcome.out),
              (Lines{"No\t" + fine, "Yes\t" + needs, "1 of 2 module(s) need patching"}));
  }
}

TEST(ScanVerb, ControlBytesInAPathStayOnTheirLine) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names hold no control bytes";
#endif
  test::TempDir dir;
  const std::string reference = dir.write("ref.dat", test::patchCaseReference());
  const std::string odd = dir.write("a\nb.esp", test::headerRecord());
  const Outcome outcome = scan({"--ref", reference, odd});
  EXPECT_EQ(linesOf(outcome.out)[0], "No\t" + dir.file("a\\x0Ab.esp"));
}

}  // namespace
}  // namespace qs
