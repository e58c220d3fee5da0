// "Patch Modules " as the user meets it: the loop over the "Yes" rows, the boxes it shows,
// what it counts, and which files it leaves as they were.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "form_harness.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/module_writer.h"
#include "support/temporary_names.h"

namespace qs::test {
namespace {

const std::string kRef = "/app/QSScripts.dat";
// The one entry pairs a model with the script its books should carry. A default Book() has no
// script and gains qs_octavo in a patch, which is what makes kNeedy a module with something to
// add.
const std::vector<RefEntry> kEntries = {{"m\\Text_Octavo_01.nif", "qs_octavo", ""}};
const std::string kNeedy = headerRecord() + bookRecord(Book());
// Both fields are nonzero, so a rewrite that put back the whole seconds alone would fail the time
// checks.
const FileTime kTime{1'234'567'890, 111'222'333};

// Builds the expected bytes by hand, apart from the patch code: the header, the leading block,
// then the same book with its script set. It is the yardstick for all the tests of a patched
// module.
std::string patchedNeedy() {
  const std::string header = headerRecord();
  std::string patched = header + leadingBlock();
  // Bytes 4 to 7 of a record hold its size in little-endian order, without the 16 bytes of the
  // record's own head. The first 40 bytes of the leading block belong to the header record, so its
  // size grows by 40: a header of 324 bytes in all would get 324 - 16 + 40 = 348.
  patched.replace(4, 4, le32(static_cast<uint32_t>(header.size() - 16 + 40)));
  Book book;
  book.script = "qs_octavo";
  return patched + bookRecord(book);
}

// The summary box for n patched modules. The count is of modules really rewritten, not of "Yes"
// rows, so tests with a refused or repeated module expect thanks(1) from two rows.
std::string thanks(int n) {
  return std::to_string(n) +
         " module(s) have been patched.\r\rClick the \"Scan Modules\" button again if you wish "
         "to check these modules have been patched correctly.";
}

// The first step that `match` picks fails; later ones go through.
std::function<bool(const FileStep&)> once(std::function<bool(const FileStep&)> match) {
  // The flag lives inside the returned function, hence mutable: each call of once() starts with a
  // fresh failure to spend.
  return [match, done = false](const FileStep& step) mutable {
    if (done || !match(step)) return false;
    done = true;
    return true;
  };
}

// Fixture for a run without a scan: a test puts modules on the disk, calls start() to make the
// form, fills the patch list with list(), and clicks with patch(). start() has to come before
// list(), which needs a form. Tests seed and check through disk directly, so injected faults and
// hooks touch the form's own file steps alone.
class PatchRun : public testing::Test {
 protected:
  // The order of these members matters: files refers to disk, and h, declared after both, is
  // destroyed first, so the form goes before the file systems it was made over.
  MemoryFileSystem disk;
  FaultyFileSystem files{disk};
  FormHarness h;
  ScriptedToolkit& toolkit = h.toolkit;
  // A reference to the pointer, not to the form, so it still leads to the current form after a
  // test calls start() again in a loop.
  std::unique_ptr<TForm1>& form = h.form;

  void SetUp() override { disk.put(kRef, referenceFile(kEntries)); }

  void start(FileSystem& fileSystem, const std::string& reference) {
    h.make(fileSystem, reference).loadReferenceFile();
  }
  void start() { start(files, kRef); }
  // The row is added by hand with the verdict the test wants, whatever the module's bytes say. The
  // run goes by that verdict when it picks its rows.
  void list(const std::string& path, std::string_view needs = "Yes") {
    form->lvpatch.addRow({form->lvpatch.own(path), needs});
  }
  // A finished run leaves this button off, so a second patch() on the same form needs it enabled
  // again first.
  void patch() { form->click(TBItem5); }
  std::string bytes(const std::string& path) const { return disk.bytes(path).value_or("<none>"); }
};

TEST_F(PatchRun, PatchesEveryYesRowCountsThemAndEndsWithScanOn) {
  disk.put("/d/a.esp", kNeedy, kTime);
  disk.put("/d/b.esp", kNeedy, kTime);
  disk.put("/d/c.esp", kNeedy, kTime);
  start();
  list("/d/a.esp");
  // b.esp holds the same bytes as the others and would gain a script too; its "No" alone keeps it
  // as it was.
  list("/d/b.esp", "No");
  list("/d/c.esp");
  patch();

  EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy());
  EXPECT_EQ(bytes("/d/b.esp"), kNeedy);
  EXPECT_EQ(bytes("/d/c.esp"), patchedNeedy());
  EXPECT_EQ(bytes("/d/c.esp.bak"), kNeedy);
  // The rewritten module keeps the time of the original.
  EXPECT_EQ(disk.status("/d/c.esp").lastWrite, kTime);
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Information, thanks(2)}}));
  EXPECT_EQ(form->buttons.states(), (Buttons::States{true, true, true, true, false}));
  EXPECT_TRUE(form->lvpatch.visible());
  EXPECT_FALSE(form->lvdisplay.visible());
  EXPECT_EQ(form->lvpatch.rowCount(), 3u);
  EXPECT_EQ(form->mxStatusBar1.text(), "Patching c.esp");
  EXPECT_EQ(form->mxStatusBar1.progressPosition(), 0);
  // Rows count from 0, so this is c.esp, the last row the run took.
  EXPECT_EQ(form->PatchIndex, 2);
}

// With nothing patched there is no summary, yet the run still ends with Patch off and the other
// buttons on.
TEST_F(PatchRun, WithoutYesRowsShowsNothing) {
  disk.put("/d/a.esp", kNeedy);
  start();
  list("/d/a.esp", "No");
  patch();
  EXPECT_TRUE(toolkit.boxes.empty());
  EXPECT_EQ(bytes("/d/a.esp"), kNeedy);
  EXPECT_EQ(form->buttons.states(), (Buttons::States{true, true, true, true, false}));
}

// An answer that is neither Yes nor No counts as consent: for Other the old backup is replaced and
// the module patched, just as for Yes.
TEST_F(PatchRun, AsksBeforeReplacingABackupAndOnlyNoStops) {
  const std::string question =
      "Are you sure you want to overwrite the previous backup? \r\ra.esp.bak";
  for (const Answer answer : {Answer::No, Answer::Yes, Answer::Other}) {
    SCOPED_TRACE(static_cast<int>(answer));
    toolkit.boxes.clear();
    // Both files are put back each round, since a Yes round leaves a patched module and a new
    // backup behind.
    disk.put("/d/a.esp", kNeedy, kTime);
    disk.put("/d/a.esp.bak", "old backup");
    start();
    list("/d/a.esp");
    toolkit.answers = {answer};
    patch();
    ASSERT_FALSE(toolkit.boxes.empty());
    EXPECT_EQ(toolkit.boxes[0], (Box{BoxKind::Confirm, question}));
    if (answer == Answer::No) {
      EXPECT_EQ(toolkit.boxes.size(), 1u);  // not counted, so no message
      EXPECT_EQ(bytes("/d/a.esp"), kNeedy);
      EXPECT_EQ(bytes("/d/a.esp.bak"), "old backup");
    } else {
      EXPECT_EQ(toolkit.boxes.back(), (Box{BoxKind::Information, thanks(1)}));
      EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy());
      EXPECT_EQ(bytes("/d/a.esp.bak"), kNeedy);
    }
  }
}

// One module the run must refuse: the name becomes the test's suffix, and the reason is the text
// expected after "a.esp was left unchanged: ".
struct Left {
  const char* name;
  std::string module;
  std::string reason;
};

class PatchRunLeaves : public PatchRun, public testing::WithParamInterface<Left> {};

// An old backup lies beside a.esp, so a run that asked about it before judging the module would
// show a Confirm box first. The answer would be Yes, and the backup check would then catch the
// overwrite. b.esp shows that the run goes on and that the refused module is not counted.
TEST_P(PatchRunLeaves, SaysWhyInAPlainBoxBeforeAnyQuestion) {
  disk.put("/d/a.esp", GetParam().module);
  disk.put("/d/a.esp.bak", "old backup");
  disk.put("/d/b.esp", kNeedy);
  start();
  list("/d/a.esp");
  list("/d/b.esp");
  toolkit.fallbackAnswer = Answer::Yes;
  patch();
  ASSERT_GE(toolkit.boxes.size(), 1u);
  EXPECT_EQ(toolkit.boxes[0],
            (Box{BoxKind::Plain, "a.esp was left unchanged: " + GetParam().reason}));
  EXPECT_EQ(toolkit.boxes.back(), (Box{BoxKind::Information, thanks(1)}));
  EXPECT_EQ(bytes("/d/a.esp"), GetParam().module);
  EXPECT_EQ(bytes("/d/a.esp.bak"), "old backup");
}

// In Incomplete and NoHeader the needy book itself is sound; what surrounds it makes the whole
// module refused. NoHeader has the usual two records in reverse order, so the header is there but
// not first. In NothingToAdd the three stray bytes are too few for a subrecord's 8-byte head.
INSTANTIATE_TEST_SUITE_P(
    Reasons, PatchRunLeaves,
    testing::Values(
        Left{"Incomplete", kNeedy + record("MISC", "", 50), "it could not be read to its end."},
        Left{"NoHeader", bookRecord(Book()) + headerRecord(), "it has no header record."},
        // A book that wants its script but whose subrecords do not fill its record.
        Left{"NothingToAdd",
             headerRecord() + record("BOOK", subrecord("NAME", z("odd")) +
                                                 subrecord("MODL", z(Book().model)) + "xyz"),
             "none of its books can be given a script."}),
    [](const testing::TestParamInfo<Left>& tested) { return std::string(tested.param.name); });

TEST_F(PatchRun, ModuleSavedDuringTheRewriteIsLeftAsSaved) {
  disk.put("/d/a.esp", kNeedy, kTime);
  start();
  list("/d/a.esp");
  // The flush of the rewrite's temporary file is a moment when the new bytes are written but the
  // module is not yet replaced. The hook saves the same bytes with a time two seconds later, so
  // the time alone tells the run that the module changed.
  files.beforeStep = [&](const FileStep& step) {
    if (step.op == FileOp::kFlush && test::isTemporary(step.path, "a.esp", kRewriteTempKind)) {
      disk.put("/d/a.esp", kNeedy, {kTime.seconds + 2, 0});
    }
  };
  patch();
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Plain,
                                              "a.esp was left unchanged: it changed while it was "
                                              "being patched."}}));
  // The bytes are equal either way, so the time is what proves that the later save was kept.
  EXPECT_EQ(disk.status("/d/a.esp").lastWrite, (FileTime{kTime.seconds + 2, 0}));
  // The backup made before the rewrite stays, and the temporary file is gone.
  EXPECT_EQ(disk.paths(), (std::vector<std::string>{kRef, "/d/a.esp", "/d/a.esp.bak"}));
}

// Another window's run patched it between this run's re-index and its replace: it needs nothing
// now, and gets no box.
TEST_F(PatchRun, ModulePatchedElsewhereDuringTheRewriteGetsNoBox) {
  disk.put("/d/a.esp", kNeedy, kTime);
  start();
  list("/d/a.esp");
  files.beforeStep = [&](const FileStep& step) {
    if (step.op == FileOp::kFlush && test::isTemporary(step.path, "a.esp", kRewriteTempKind)) {
      // The time is the same as before, so here it is the contents that differ. The module now
      // needs nothing, so it is neither reported nor counted, and with no other row there is no
      // summary.
      disk.put("/d/a.esp", patchedNeedy(), kTime);
    }
  };
  patch();
  EXPECT_EQ(toolkit.boxes, std::vector<Box>{});
  EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy());
}

TEST_F(PatchRun, ModuleAnotherRunHoldsIsLeftWithTheReasonAndTheRunGoesOn) {
  disk.put("/d/a.esp", kNeedy, kTime);
  disk.put("/d/b.esp", kNeedy, kTime);
  start();
  list("/d/a.esp");
  list("/d/b.esp");
  // The hold lasts as long as this pointer lives, so it must stay in scope until patch() has
  // returned.
  const std::unique_ptr<InputFile> otherRun = disk.openHeld("/d/a.esp");
  patch();
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Plain,
                                              "a.esp was left unchanged: another program is "
                                              "patching it."},
                                             {BoxKind::Information, thanks(1)}}));
  EXPECT_EQ(bytes("/d/a.esp"), kNeedy);
  EXPECT_EQ(bytes("/d/b.esp"), patchedNeedy());
  // a.esp has no backup: a module held elsewhere is left before anything is written beside it.
  EXPECT_EQ(disk.paths(), (std::vector<std::string>{kRef, "/d/a.esp", "/d/b.esp", "/d/b.esp.bak"}));
}

TEST_F(PatchRun, ModuleThatDoesNotOpenIsNeverRebuiltFromTheTablesBeforeIt) {
  disk.put("/d/a.esp", kNeedy);
  // The header differs from that of a.esp, so a b.esp rebuilt from the tables still in memory
  // would show in its bytes.
  const std::string other = headerRecord("other") + bookRecord(Book());
  disk.put("/d/b.esp", other);
  start();
  list("/d/a.esp");
  list("/d/b.esp");
  list("/d/c.esp");  // not there at all
  // b.esp is locked while it is re-indexed, and free again afterwards.
  files.failWhen =
      once([](const FileStep& s) { return s.op == FileOp::kOpenRead && s.path == "/d/b.esp"; });
  patch();
  EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy());
  EXPECT_EQ(bytes("/d/b.esp"), other);
  EXPECT_FALSE(disk.exists("/d/b.esp.bak"));
  EXPECT_EQ(toolkit.boxes,
            (std::vector<Box>{{BoxKind::Plain, "Error when loading module..\r\r/d/b.esp"},
                              {BoxKind::Plain, "Error when loading module..\r\r/d/c.esp"},
                              {BoxKind::Information, thanks(1)}}));
}

// Each case breaks one step for a.esp and expects an error box, an untouched module and a patched
// b.esp. They differ in how far the run got: a failed backup leaves no .bak, while a failed
// rewrite or replace comes after the backup and leaves it in place.
TEST_F(PatchRun, FailedBackupOrRewriteIsReportedAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::function<bool(const FileStep&)> failWhen;
    std::string box;  // the failed step's path follows
    std::string backup;
  };
  // The temporary file's name has a random part: the box names the one that failed.
  std::string failedPath;
  // Wraps a match so that the path it hits is noted for the expected box. It writes to the local
  // failedPath by reference, so these functions must not outlive the test.
  const auto failing = [&](std::function<bool(const FileStep&)> when) {
    return [&failedPath, when](const FileStep& s) {
      if (!when(s)) return false;
      failedPath = s.path;
      return true;
    };
  };
  const Case cases[] = {
      {"backup", failing([](const FileStep& s) {
         return s.op == FileOp::kCreateNew && test::isTemporary(s.path, "a.esp", kBackupTempKind);
       }),
       "Could not back up a.esp: ", "<none>"},
      {"rewrite", failing([](const FileStep& s) {
         return s.op == FileOp::kWrite && test::isTemporary(s.path, "a.esp", kRewriteTempKind);
       }),
       "Could not patch a.esp: ", kNeedy},
      {"replace",
       failing([](const FileStep& s) { return s.op == FileOp::kReplace && s.to == "/d/a.esp"; }),
       "Could not patch a.esp: ", kNeedy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit.boxes.clear();
    // A .bak left from the round before would bring up the overwrite question and spoil the
    // expected boxes.
    for (const std::string& path : disk.paths()) {
      if (path != kRef) disk.remove(path);
    }
    disk.put("/d/a.esp", kNeedy, kTime);
    disk.put("/d/b.esp", kNeedy, kTime);
    start();
    list("/d/a.esp");
    list("/d/b.esp");
    files.failWhen = once(c.failWhen);
    patch();
    // The backup's failure gives the system's reason alone.
    const std::string box = c.box + (c.backup == "<none>" ? "" : failedPath + ": ") +
                            std::string(test::kInjectedFailure);
    EXPECT_EQ(toolkit.boxes,
              (std::vector<Box>{{BoxKind::Error, box}, {BoxKind::Information, thanks(1)}}));
    EXPECT_EQ(bytes("/d/a.esp"), kNeedy);
    EXPECT_EQ(disk.status("/d/a.esp").lastWrite, kTime);
    EXPECT_EQ(bytes("/d/a.esp.bak"), c.backup);
    EXPECT_EQ(bytes("/d/b.esp"), patchedNeedy());
    // Whatever step failed, no file with a temporary name may remain beside the modules.
    for (const std::string& path : disk.paths()) {
      EXPECT_FALSE(temporaryOwner(fileNamePart(path))) << path;
    }
  }
}

// A killed restore's copy beside a module that needs nothing: Patch Modules removes it, but
// not one of a module that another run holds.
TEST_F(PatchRun, RemovesAKilledRestoresCopyBesideACleanModule) {
  // The leftover lies in /e, where no row says "Yes": the "No" row of clean.esp is enough to have
  // that folder swept. busy.esp is in no row at all, and its copy stays because the module is
  // held.
  disk.put("/d/a.esp", kNeedy, kTime);
  disk.put("/e/clean.esp", kNeedy, kTime);
  disk.put("/e/clean.esp.0123456789abcdef.patch.tmp", "a killed restore's copy");
  disk.put("/e/busy.esp", kNeedy, kTime);
  disk.put("/e/busy.esp.0123456789abcdef.patch.tmp", "a live run's copy");
  const auto otherRun = disk.openHeld("/e/busy.esp");
  start();
  list("/d/a.esp");
  list("/e/clean.esp", "No");
  patch();
  EXPECT_FALSE(disk.exists("/e/clean.esp.0123456789abcdef.patch.tmp"));
  EXPECT_TRUE(disk.exists("/e/busy.esp.0123456789abcdef.patch.tmp"));
  EXPECT_EQ(bytes("/d/a.esp.bak"), kNeedy);
}

TEST_F(PatchRun, DataFileGoneAtTheRewriteShowsTheDataError) {
  disk.put("/d/a.esp", kNeedy);
  start();
  list("/d/a.esp");
  // start() has already loaded the reference file, but the rewrite needs it again. Its loss ends
  // the run with that one box and no summary.
  disk.remove(kRef);
  patch();
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Plain, "Error when loading data.."}}));
  EXPECT_EQ(bytes("/d/a.esp"), kNeedy);
  EXPECT_EQ(disk.paths(),
            (std::vector<std::string>{"/d/a.esp"}));  // no backup of a run that stopped
}

// A second pass over the same module would back up the patched bytes over the original ones, so
// the .bak check matters as much as the count.
TEST_F(PatchRun, ModuleListedTwiceIsPatchedOnce) {
  disk.put("/d/a.esp", kNeedy);
  start();
  list("/d/a.esp");
  list("/d/a.esp");
  patch();
  EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy());
  EXPECT_EQ(bytes("/d/a.esp.bak"), kNeedy);
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Information, thanks(1)}}));
}

// Runs on real files, where both paths lead to one file although the strings differ. Any overwrite
// question would be answered Yes, so a second pass would show in the boxes and could cost the
// original backup.
TEST_F(PatchRun, ModuleNamedByTwoSpellingsIsPatchedOnce) {
  TempDir folder;
  const std::string path = folder.write("Two.esp", kNeedy);
  const std::string reference = folder.write("QSScripts.dat", referenceFile(kEntries));
  start(systemFileSystem(), reference);
  list(path);
  list(folder.path().string() + "/./Two.esp");
  toolkit.fallbackAnswer = Answer::Yes;
  patch();
  EXPECT_EQ(readFile(path), patchedNeedy());
  EXPECT_EQ(readFile(path + ".bak"), kNeedy);
  EXPECT_EQ(toolkit.boxes, (std::vector<Box>{{BoxKind::Information, thanks(1)}}));
}

TEST_F(PatchRun, PatchedModuleThatGainedABookGetsNoSecondBlock) {
  disk.put("/d/a.esp", kNeedy);
  start();
  list("/d/a.esp");
  patch();
  Book added;
  added.id = "new_book";
  // The module already has its leading block and one scripted book; only the new book needs a
  // script. The second run must add that script and no further block.
  const std::string grown = patchedNeedy() + bookRecord(added);
  disk.put("/d/a.esp", grown);
  toolkit.boxes.clear();
  toolkit.answers = {Answer::Yes};
  form->buttons.enable(TBItem5);
  patch();
  ASSERT_EQ(toolkit.boxes.back(), (Box{BoxKind::Information, thanks(1)}));
  added.script = "qs_octavo";
  EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy() + bookRecord(added));
  // The backup now holds the module as it was before the second run, not the first original.
  EXPECT_EQ(bytes("/d/a.esp.bak"), grown);
}

// The sweep for leftovers, the copies, the flushes and the renames give no point to pump at:
// while each of them holds the file system, the window still lets its events run (a close
// among them, which the run honours after the module in hand).
TEST_F(PatchRun, TheWindowPumpsWhileEachFileStepRuns) {
  // pathPart is looked for anywhere in the step's path, and an empty one matches every path.
  // ".bak." has a dot at its end so that it finds the backup's temporary copy and not a.esp.bak
  // itself.
  struct Step {
    const char* name;
    FileOp op;
    const char* pathPart;
    bool beforeTheFirstModule;  // the close then ends the run before any module
  };
  const Step steps[] = {
      {"the sweep of the modules' folder", FileOp::kList, "/d", true},
      {"the backup's copy", FileOp::kWrite, ".bak.", false},
      {"the rewrite", FileOp::kWrite, ".patch.", false},
      {"a flush", FileOp::kFlush, "", false},
      {"the folder's flush", FileOp::kFlushFolder, "", false},
      {"the replace", FileOp::kReplace, ".patch.", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    toolkit.boxes.clear();
    disk.put("/d/a.esp", kNeedy, kTime);
    if (disk.exists("/d/a.esp.bak")) disk.remove("/d/a.esp.bak");
    disk.put("/d/b.esp", kNeedy, kTime);
    start();
    list("/d/a.esp");
    list("/d/b.esp");
    // Atomic because the hook waits inside a file step while the window's pump counts on: the two
    // must run on different threads for the test to pass.
    std::atomic<int> pumps{0};
    std::atomic<bool> closeNow{false};
    toolkit.onPump = [&] {
      // The exchange makes the close happen once, at the first pump after the step was caught.
      if (closeNow.exchange(false)) form->requestClose();
      ++pumps;
    };
    bool held = false;
    bool answered = false;
    files.beforeStep = [&](const FileStep& seen) {
      // Only the first matching step of a round is held; later ones pass at once.
      if (held || seen.op != step.op || seen.path.find(step.pathPart) == std::string::npos) return;
      held = true;
      closeNow = true;
      // Long enough that only a step that keeps the window from pumping gives up.
      const int until = pumps.load() + 3;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (pumps.load() < until && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      answered = pumps.load() >= until;
    };
    patch();
    // Both hooks refer to locals of this round, so they are taken off before those go out of
    // scope.
    files.beforeStep = nullptr;
    toolkit.onPump = nullptr;
    EXPECT_TRUE(held);
    EXPECT_TRUE(answered) << "no events ran while the step held the file system";
    // A close during the sweep ends the run with both modules untouched. In the other steps a.esp
    // is already in hand, so it is finished, backup included, and b.esp is never begun.
    EXPECT_EQ(bytes("/d/a.esp"), step.beforeTheFirstModule ? kNeedy : patchedNeedy());
    EXPECT_EQ(bytes("/d/a.esp.bak"), step.beforeTheFirstModule ? "<none>" : kNeedy);
    EXPECT_EQ(bytes("/d/b.esp"), kNeedy) << "the close was not honoured";
    EXPECT_TRUE(toolkit.boxes.empty());
  }
}

TEST_F(PatchRun, CloseDuringTheRunFinishesTheModuleInHandThenStops) {
  disk.put("/d/a.esp", kNeedy);
  disk.put("/d/b.esp", kNeedy);
  start();
  list("/d/a.esp");
  list("/d/b.esp");
  toolkit.post([&] { form->requestClose(); });  // runs while a.esp is re-indexed
  patch();
  EXPECT_EQ(bytes("/d/a.esp"), patchedNeedy());
  EXPECT_EQ(bytes("/d/b.esp"), kNeedy);
  // One module was patched, but a run ended by a close shows no summary.
  EXPECT_TRUE(toolkit.boxes.empty());
}

}  // namespace
}  // namespace qs::test
