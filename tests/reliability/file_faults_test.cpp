// "Patch Modules " when the file layer fails or another program moves the module: a full disk,
// a read error, a folder that refuses writes, the module removed or replaced after the scan,
// and the module changed during the rewrite. The module is never lost or half-written, the
// backup is whole or absent, no temporary file stays, and the box says what happened.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/form.h"
#include "patch/rewriter.h"
#include "support/fake_registry.h"
#include "support/faulty_file_system.h"
#include "support/module_writer.h"
#include "support/patch_run.h"
#include "support/scripted_toolkit.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::BoxKind;
using test::FileOp;
using test::FileStep;
using test::wholeFile;

// The time lies far in the past and has a nanosecond part, so a module left with the current time,
// or with its time cut to whole seconds, fails the comparison.
constexpr FileTime kModuleTime{1'300'000'000, 987'654'321};
const std::string kOldBackup = "an older backup";

// The book has no script set, which is what makes the module one to patch. The same id gives the
// same bytes, so a test can compare against a second copy, while another id gives a module that
// differs.
std::string needyModule(std::string_view id = "needy") {
  test::Book book;
  book.id = std::string(id);
  return test::headerRecord() +
         test::record("MISC", test::subrecord("DATA", std::string(3000, 'm'))) +
         test::bookRecord(book);
}

class FileFaults : public testing::Test {
 protected:
  test::TempDir root;
  fs::path folder = root.path() / "Data Files";
  std::string modulePath = (folder / "Crash.esp").string();
  std::string referencePath =
      root.write("QSScripts.dat", test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_s", ""}}));
  // The wrapper lives as long as the test, so its step log and byte count keep growing over scans
  // and runs. Tests therefore work with offsets from the current log size, or zero the byte count
  // first.
  test::FaultyFileSystem files{systemFileSystem()};
  test::ScriptedToolkit toolkit;
  test::FakeRegistry registry;
  // Declared after the toolkit, file layer and registry it is built on, so it is destroyed before
  // them.
  std::unique_ptr<TForm1> form;

  // Starts from an emptied folder, so a backup or temporary file left by the previous round cannot
  // pass for a result of this one. It works outside `files`, so laying the folder adds no steps to
  // the log.
  void lay(const std::string& module, bool withOldBackup = false) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    put(module);
    if (withOldBackup) root.write("Data Files/Crash.esp.bak", kOldBackup);
  }
  void put(const std::string& module) {
    root.write("Data Files/Crash.esp", module);
    // Must follow the write, which sets the last-write time to now.
    systemFileSystem().setLastWrite(modulePath, kModuleTime);
  }

  // Start-up, the module picked and scanned; the patch run is the test's to start.
  void scanned() {
    form = std::make_unique<TForm1>(toolkit, Services{files, registry, referencePath});
    form->FormCreate();
    // Queued before the click on TBItem1, which takes it as the user's pick.
    toolkit.fileChoices.push_back(std::vector<std::string>{modulePath});
    form->click(TBItem1);
    form->click(TBItem4);
    ASSERT_EQ(form->lvpatch.rowCount(), 1u);
    ASSERT_EQ(form->lvpatch.cell(0, 1), "Yes");
    // Drops what start-up and scan showed, so a test's box counts cover the patch run alone. The
    // Yes set next answers the question about replacing an old backup.
    toolkit.boxes.clear();
    toolkit.fallbackAnswer = Answer::Yes;
  }
  void patch() { form->click(TBItem5); }

  // An absent file gives nullopt, which equals no module's bytes, so a lost module fails a
  // comparison instead of throwing.
  std::optional<std::string> file(const std::string& path) const {
    return fs::exists(path) ? std::optional(wholeFile(path)) : std::nullopt;
  }
  std::optional<std::string> backup() const { return file(modulePath + ".bak"); }
  std::set<std::string> names() const {
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(folder)) {
      seen.insert(entry.path().filename().string());
    }
    return seen;
  }
  FileTime moduleTime() const { return systemFileSystem().status(modulePath).lastWrite; }

  // The module as one undisturbed run patches it, made in a folder of its own.
  std::string patchedFrom(const std::string& module) {
    // The file name stays the same but the folder is separate, and the run goes through the system
    // file layer. The fixture's module, step log and pending fault are thus untouched, and a test
    // may call this before or after its own run.
    test::TempDir elsewhere;
    const std::string path = elsewhere.write("Crash.esp", module);
    test::ScriptedToolkit quiet;
    TForm1 clean(quiet, Services{systemFileSystem(), registry, referencePath});
    clean.loadReferenceFile();
    clean.lvpatch.addRow({clean.lvpatch.own(path), "Yes"});
    clean.click(TBItem5);
    return wholeFile(path);
  }

  // The time is compared as well as the bytes, so a rewrite that produced identical content would
  // still be noticed. The caller passes the exact folder listing because a run that fails after
  // the backup step rightly leaves a backup behind.
  void expectUnchanged(const std::string& module, const std::set<std::string>& leftNames) {
    EXPECT_EQ(file(modulePath), module);
    EXPECT_EQ(moduleTime(), kModuleTime);
    EXPECT_EQ(names(), leftNames);
    EXPECT_TRUE(toolkit.texts(BoxKind::Information).empty()) << "nothing was patched";
  }
};

const std::set<std::string> kModuleOnly = {"Crash.esp"};
const std::set<std::string> kModuleAndBackup = {"Crash.esp", "Crash.esp.bak"};

// Every step of a run fails in turn: the module stays whole, as it was or patched.
TEST_F(FileFaults, AFailureAtAnyStepLosesNothing) {
  const std::string module = needyModule();
  const std::string patched = patchedFrom(module);
  int stepsTried = 0;
  int unchanged = 0;
  int rewritten = 0;
  int lostOrCorrupted = 0;
  for (const bool withOldBackup : {false, true}) {
    lay(module, withOldBackup);
    scanned();
    // This first, undisturbed run measures how many steps a patch takes. Steps of the scan are
    // already in the log and are subtracted: with 30 entries before and 42 after, a run has 12
    // steps to fail.
    const size_t before = files.steps.size();
    patch();
    const size_t runSteps = files.steps.size() - before;
    // The measured run has to reach the end, or the step count would cover just part of a run.
    ASSERT_EQ(file(modulePath), patched);
    for (size_t k = 1; k <= runSteps; ++k) {
      SCOPED_TRACE(testing::Message() << (withOldBackup ? "old backup, " : "") << "step " << k);
      lay(module, withOldBackup);
      // Assigned in place because the form refers to this very object. The reset also drops old
      // boxes, hooks and answers, and scanned() sets the Yes answer again.
      toolkit = test::ScriptedToolkit();
      scanned();
      // Computed after the scan so that the fault lands in the patch run. With 100 steps logged
      // and k = 1, step 101 fails, the first one after the click.
      files.failAtStep = files.steps.size() + k;
      patch();
      files.failAtStep.reset();
      ++stepsTried;
      const std::optional<std::string> now = file(modulePath);
      const std::optional<std::string> kept = backup();
      // Either whole module is accepted, since the failing step can come before or after the
      // replace. A partial file equals neither.
      bool sound = now == module || now == patched;
      sound &= moduleTime() == kModuleTime;
      // A backup is the whole original or, if one was there before, still the old one. The next
      // two checks add that an old backup may not vanish, and that a patched module must have its
      // original beside it.
      sound &= !kept || kept == module || (withOldBackup && kept == kOldBackup);
      sound &= kept.has_value() || !withOldBackup;
      if (now == patched) sound &= kept == module;
      // An exact match of the listing, so a leftover temporary file fails it.
      sound &= names() == (kept ? kModuleAndBackup : kModuleOnly);
      const size_t boxes = toolkit.boxes.size();
      sound &= boxes >= 1;  // a failure or the count is always shown
      EXPECT_TRUE(sound) << testing::PrintToString(toolkit.boxes);
      lostOrCorrupted += sound ? 0 : 1;
      (now == patched ? rewritten : unchanged) += 1;
    }
  }
  std::cout << "fault steps " << stepsTried << " (each step of a run failing in turn, with and "
            << "without an old backup), module left unchanged " << unchanged << ", patched "
            << rewritten << ", files lost or corrupted " << lostOrCorrupted << "\n";
}

TEST_F(FileFaults, NoSpaceLeftAfterNBytes) {
  const std::string module = needyModule();
  const uint64_t size = module.size();
  const std::string backupFails = "Could not back up Crash.esp: No space left on device";
  const std::string patchFails = "Could not patch Crash.esp: ";
  struct Case {
    uint64_t bytes;
    bool withOldBackup;
    bool backupDone;
  };
  // The backup writes `size` bytes first, then the rewrite writes more than `size`, as the patched
  // module is larger. A limit of size - 1 therefore stops the backup one byte short, size lets it
  // finish and stops the rewrite at once, and 2 * size still falls short of the rewrite's end.
  const Case cases[] = {{0, false, false},       {1, false, false},   {size - 1, false, false},
                        {size - 1, true, false}, {size, false, true}, {size + 1, true, true},
                        {2 * size, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes" << (c.withOldBackup ? ", old" : ""));
    lay(module, c.withOldBackup);
    toolkit = test::ScriptedToolkit();
    scanned();
    // Zeroed after the scan, so the limit counts what the patch run writes and nothing earlier.
    files.bytesWritten = 0;
    files.failAfterBytes = c.bytes;
    patch();
    files.failAfterBytes.reset();
    const std::vector<std::string> errors = toolkit.texts(BoxKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    if (c.backupDone) {
      EXPECT_TRUE(errors[0].starts_with(patchFails)) << errors[0];
      EXPECT_EQ(backup(), module);
    } else {
      EXPECT_EQ(errors[0], backupFails);
      EXPECT_EQ(backup(), c.withOldBackup ? std::optional(kOldBackup) : std::nullopt);
    }
    expectUnchanged(module, backup() ? kModuleAndBackup : kModuleOnly);
  }
}

TEST_F(FileFaults, ReadErrorAtEachReadOfTheRun) {
  const std::string module = needyModule();
  lay(module);
  scanned();
  const size_t before = files.steps.size();
  patch();
  std::vector<uint64_t> reads;
  for (size_t i = before; i < files.steps.size(); ++i) {
    // Step numbers run over the whole log, so they are stored relative to the start of the run:
    // with 40 steps before, a read numbered 47 becomes 7. The loop below adds that offset to the
    // log size after each new scan.
    if (files.steps[i].op == FileOp::kRead) reads.push_back(files.steps[i].number - before);
  }
  ASSERT_GE(reads.size(), 3u);  // the re-index, the backup copy, the rewrite
  std::set<std::string> shown;
  for (const uint64_t k : reads) {
    SCOPED_TRACE(k);
    lay(module);
    toolkit = test::ScriptedToolkit();
    scanned();
    files.failAtStep = files.steps.size() + k;
    patch();
    files.failAtStep.reset();
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    // The module error names the module on its next line, the others after a colon.
    const std::string& text = toolkit.boxes[0].text;
    // Cuts "Could not back up Crash.esp: ..." at the colon and "Error when loading
    // module..\r\r..." at the first return, leaving one fixed text per phase. The set compared at
    // the end shows that each of the three phases reported its own failure.
    shown.insert(text.substr(0, text.find_first_of(":\r")));
    expectUnchanged(module, backup() ? kModuleAndBackup : kModuleOnly);
    // A read that fails during the rewrite comes after the backup was made, so a backup may exist
    // here, and then it must be whole.
    if (backup()) {
      EXPECT_EQ(backup(), module);
    }
  }
  EXPECT_EQ(shown,
            (std::set<std::string>{"Error when loading module..", "Could not back up Crash.esp",
                                   "Could not patch Crash.esp"}));
}

// Root writes anywhere the permission bits forbid, so the refusal is made as a read-only
// folder (or medium) makes it: every change of the folder's entries fails.
TEST_F(FileFaults, FolderThatRefusesWritesLeavesTheModuleAlone) {
  const std::string module = needyModule();
  for (const bool withOldBackup : {false, true}) {
    SCOPED_TRACE(withOldBackup);
    lay(module, withOldBackup);
    toolkit = test::ScriptedToolkit();
    scanned();
    const std::string where = folder.string();
    // Throwing before the step keeps the operation from happening. Reads pass, so the run gets
    // through the re-index and stops at its first change to the folder, which belongs to the
    // backup.
    files.beforeStep = [&](const FileStep& step) {
      const bool changesFolder =
          test::isOp(step, {FileOp::kCreateNew, FileOp::kRemove, FileOp::kReplace,
                            FileOp::kSetLastWrite, FileOp::kSetPermissions});
      if (changesFolder && step.path.starts_with(where)) {
        throw FileError(step.path, "Read-only file system");
      }
    };
    patch();
    // The hook holds `where` by reference, and that string ends with this round, while the next
    // round's scan goes through the same file layer.
    files.beforeStep = nullptr;
    EXPECT_EQ(toolkit.texts(BoxKind::Error),
              std::vector<std::string>{"Could not back up Crash.esp: Read-only file system"});
    EXPECT_EQ(backup(), withOldBackup ? std::optional(kOldBackup) : std::nullopt);
    expectUnchanged(module, withOldBackup ? kModuleAndBackup : kModuleOnly);
  }
}

// The real refusal of an immutable folder, which stops root too.
class ImmutableFolder {
 public:
  // Adds the immutable flag to the flags already there, so the others are kept. If the open or
  // either ioctl fails, set() stays false and the test skips itself.
  explicit ImmutableFolder(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY)) {
    int flags = 0;
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
    flags |= FS_IMMUTABLE_FL;
    set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  // Lifts the flag only if this object set it. Without this the temporary folder could not be
  // deleted, as an immutable folder refuses removal of its entries, even by root.
  ~ImmutableFolder() {
    int flags = 0;
    if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice and lift the flag while the other object still
  // relies on it.
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;
  bool set() const { return set_; }

 private:
  int fd_;
  bool set_ = false;
};

TEST_F(FileFaults, RealFolderThatRefusesWrites) {
  const std::string module = needyModule();
  lay(module);
  scanned();
  {
    // Lives for this block alone, so the folder is writable again before the checks and the
    // clean-up, also when the skip leaves the test early.
    ImmutableFolder immutable(folder);
    if (!immutable.set()) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    patch();
  }
  const std::vector<std::string> errors = toolkit.texts(BoxKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Could not back up Crash.esp: ")) << errors[0];
  expectUnchanged(module, kModuleOnly);
}

TEST_F(FileFaults, ModuleRemovedBetweenScanAndPatch) {
  lay(needyModule());
  scanned();
  fs::remove(modulePath);
  patch();
  // Comparing the whole list also proves that no backup question and no second error followed the
  // load error.
  EXPECT_EQ(toolkit.boxes,
            (std::vector<Box>{{BoxKind::Plain, "Error when loading module..\r\r" + modulePath}}));
  EXPECT_TRUE(names().empty());
}

// The re-index reads the file that is there now: its own answer decides, never the scan's.
TEST_F(FileFaults, ModuleReplacedBetweenScanAndPatch) {
  test::Book scripted;
  scripted.script = "own";
  // Its one book already has a script, so there is nothing to patch, although the scan had marked
  // the module "Yes".
  const std::string needsNothing = test::headerRecord() + test::bookRecord(scripted);
  const std::string otherNeedy = needyModule("another_book") + test::record("MISC", "tail");

  lay(needyModule());
  scanned();
  put(needsNothing);
  patch();
  EXPECT_EQ(toolkit.boxes, std::vector<Box>{});  // as for any module that needs nothing
  expectUnchanged(needsNothing, kModuleOnly);

  lay(needyModule());
  toolkit = test::ScriptedToolkit();
  scanned();
  put(otherNeedy);
  patch();
  // The expected bytes come from the replacement file. A run that used positions or contents from
  // the scan would give something else.
  EXPECT_EQ(file(modulePath), patchedFrom(otherNeedy));
  EXPECT_EQ(backup(), otherNeedy);
  EXPECT_EQ(moduleTime(), kModuleTime);
  EXPECT_EQ(names(), kModuleAndBackup);
}

TEST_F(FileFaults, ModuleRemovedWhileTheBackupQuestionIsUp) {
  // The old backup is what brings up the question during which the module is removed.
  lay(needyModule(), true);
  scanned();
  toolkit.onBox = [&](const Box& box) {
    if (box.kind == BoxKind::Confirm) fs::remove(modulePath);
  };
  patch();
  const std::vector<std::string> errors = toolkit.texts(BoxKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Could not back up Crash.esp: ")) << errors[0];
  // The question was answered Yes, yet the old backup stays because there was no module left to
  // copy over it.
  EXPECT_EQ(backup(), kOldBackup);
  EXPECT_EQ(names(), (std::set<std::string>{"Crash.esp.bak"}));
}

// Another program writes the module after Scan2 read it: while the backup question is up, or
// while the rewrite runs. The replace is refused and the other program's module stays.
TEST_F(FileFaults, ModuleChangedBetweenScan2AndSave) {
  const std::string module = needyModule();
  const std::string grown =
      module + test::record("MISC", test::subrecord("DATA", "added by the editor"));
  const std::string changed =
      "Crash.esp was left unchanged: it changed while it was being patched.";
  struct Change {
    const char* name;
    std::string bytes;
    FileTime time;
    bool atTheQuestion;  // else as the temporary file is created
  };
  // The cases separate the signs of a change: size alone, time alone, both, and the same size with
  // a time that differs by less than a second (987,654,321 against 1 nanosecond). Comparing sizes
  // only, or whole seconds only, would miss some of them.
  const Change changes[] = {
      {"GrownAtTheQuestion", grown, kModuleTime, true},
      {"TouchedAtTheQuestion", module, {kModuleTime.seconds + 2, 0}, true},
      {"GrownDuringTheRewrite", grown, {kModuleTime.seconds + 60, 0}, false},
      {"SameSizeDuringTheRewrite",
       std::string(module.size(), 'x'),
       {kModuleTime.seconds, 1},
       false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    lay(module, true);
    toolkit = test::ScriptedToolkit();
    scanned();
    // Limits the edit to one per round, and lets the assertion after the run prove that the chosen
    // moment came at all.
    bool done = false;
    const auto edit = [&] {
      if (done) return;
      done = true;
      root.write("Data Files/Crash.esp", change.bytes);
      systemFileSystem().setLastWrite(modulePath, change.time);
    };
    toolkit.onBox = [&](const Box& box) {
      if (change.atTheQuestion && box.kind == BoxKind::Confirm) edit();
    };
    files.beforeStep = [&](const FileStep& step) {
      // The rewrite's temporary file is created after the backup step and before the replace, so
      // an edit here falls inside the rewrite.
      if (!change.atTheQuestion && step.op == FileOp::kCreateNew &&
          step.path.ends_with(".patch.tmp")) {
        edit();
      }
    };
    patch();
    files.beforeStep = nullptr;
    ASSERT_TRUE(done);
    EXPECT_EQ(toolkit.texts(BoxKind::Plain), std::vector<std::string>{changed});
    EXPECT_EQ(file(modulePath), change.bytes);
    EXPECT_EQ(systemFileSystem().status(modulePath).lastWrite, change.time);
    // What the backup holds depends on when the edit came: an edit at the question can already be
    // in the copy. Any of the three whole contents will do, but a partial copy matches none of
    // them.
    EXPECT_TRUE(backup() == kOldBackup || backup() == module || backup() == change.bytes);
    EXPECT_EQ(names(), kModuleAndBackup);
    EXPECT_TRUE(toolkit.texts(BoxKind::Information).empty());
  }
}

}  // namespace
}  // namespace qs
