// qspatch patch: the same rewrite as Patch Modules, a line per module, and a backup that
// is replaced only when the user says so.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>

#include "cli/verbs.h"
#include "patch/rewriter.h"
#include "run_qspatch.h"
#include "support/faulty_file_system.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"
#include "support/temporary_names.h"

namespace qs {
namespace {

using test::Lines;

// The module most tests start from: one book that the reference file gives a script, so it needs
// the patch.
const std::string kNeedy = test::headerRecord() + test::bookRecord(test::Book());

// Builds the expected bytes by hand instead of calling the rewriter, so the two can be compared.
// The block goes between header and book, and the four bytes at offset 4, the header record's
// little-endian size, are overwritten in place. A header of 324 bytes, for instance, gets 324 - 16
// + 40 = 348 there.
std::string patchedNeedy() {
  const std::string header = test::headerRecord();
  std::string patched = header + test::leadingBlock();
  patched.replace(4, 4, test::le32(static_cast<uint32_t>(header.size() - 16 + 40)));
  test::Book book;
  book.script = "qs_octavo";
  return patched + test::bookRecord(book);
}

// Its one entry ties the mesh to qs_octavo, the script patchedNeedy expects in the book; the two
// must be changed together.
std::string octavoReference() {
  return test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_octavo", ""}});
}

// Runs the verbs on files held in memory. A test can put a FaultyFileSystem between the verb and
// those files to record steps, make one fail, or change a file at a chosen moment.
class PatchVerb : public testing::Test {
 protected:
  void SetUp() override {
    files.put(ref, octavoReference());
    files.put(needy, kNeedy);
  }
  // `typed`: what the user types, when standard input is a terminal.
  test::QspatchRun patch(std::vector<std::string> args,
                         std::optional<std::string> typed = std::nullopt) {
    args.insert(args.begin(), "patch");
    return machine.run(args, typed);
  }
  // A missing file reads as "none", so a comparison fails with a readable message instead of
  // ending the test on an empty optional.
  std::string bytes(const std::string& path) const { return files.bytes(path).value_or("none"); }

  test::MemoryMachine machine;
  // Refers into machine and so must be declared after it. Through it a test reaches the files
  // directly, even while machine.fileSystem points to a wrapper, so its own writes are not taken
  // for steps of the verb.
  test::MemoryFileSystem& files = machine.files;
  const std::string ref = "/ref.dat";
  const std::string needy = test::inFolder("/d", "Needy.esp");
};

TEST_F(PatchVerb, PatchesWhatNeedsItInThePatchListsOrderAndKeepsTheTime) {
  // A book that already has a script needs no patch, which makes this module clean.
  test::Book own;
  own.script = "mine";
  const std::string clean = test::inFolder("/d", "Clean.ess");
  files.put(clean, test::headerRecord() + test::bookRecord(own));
  // The fraction of a second is there on purpose: a time cut to whole seconds would fail the
  // comparison below.
  const FileTime time{1'111'111'111, 222'333'400};
  files.put(needy, kNeedy, time);

  const test::QspatchRun result = patch({"--ref", ref, "/d"});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  EXPECT_EQ(result.lines(), (Lines{"clean\t" + clean, "patched\t" + needy, "1 module(s) patched"}));
  EXPECT_EQ(bytes(needy), patchedNeedy());
  EXPECT_EQ(bytes(needy + ".bak"), kNeedy);
  EXPECT_EQ(files.status(needy).lastWrite, time);
  // The full listing shows two things at once: no temporary copy is left behind, and the clean
  // module got no backup.
  EXPECT_EQ(files.paths(), (Lines{clean, needy, needy + ".bak", ref}));
}

// A killed restore leaves its copy beside a module that is clean again: the next patch run
// in that folder removes it, but never one of a module another run holds.
TEST_F(PatchVerb, RemovesAKilledRestoresCopyBesideACleanModule) {
  const std::string clean = test::inFolder("/e", "Clean.esp");
  const std::string busy = test::inFolder("/e", "Busy.esp");
  files.put(clean, test::headerRecord());
  files.put(busy, test::headerRecord());
  // Temporary copies carry the module's name in front, which is how the verb can tell whose copy
  // it found.
  files.put(clean + ".0123456789abcdef.patch.tmp", "a killed restore's copy");
  files.put(busy + ".0123456789abcdef.patch.tmp", "a live run's copy");
  // Must stay alive until the last check: while this handle is open the module counts as held, and
  // its copy has to survive.
  const auto otherRun = files.openHeld(busy);
  // Names the clean module alone. The busy one is not in the list, yet its copy lies in the same
  // folder and could be swept up with the other.
  const test::QspatchRun result = patch({"--ref", ref, clean});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  EXPECT_EQ(result.lines(), (Lines{"clean\t" + cli::escaped(clean), "0 module(s) patched"}));
  EXPECT_FALSE(files.exists(clean + ".0123456789abcdef.patch.tmp"));
  EXPECT_TRUE(files.exists(busy + ".0123456789abcdef.patch.tmp"));
}

TEST_F(PatchVerb, ReplacesAnExistingBackupOnlyWhenTold) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // No value means standard input is no terminal; an empty string is a terminal whose input ends
    // at once, which must count as a no.
    std::optional<std::string> typed;
    std::string line;  // for needy
    int status;
    bool asked;
  };
  const Case cases[] = {
      {"no terminal",
       {},
       std::nullopt,
       "unchanged\t" + needy + ": its backup exists; give --yes to replace it.",
       3,
       false},
      {"answer n", {}, "n\n", "unchanged\t" + needy + ": the previous backup was kept.", 3, true},
      {"end of input", {}, "", "unchanged\t" + needy + ": the previous backup was kept.", 3, true},
      {"answer Yes", {}, "Yes\n", "patched\t" + needy, 0, true},
      {"--yes", {"--yes"}, std::nullopt, "patched\t" + needy, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows that succeed patch the module and replace the backup, so both are put back before each
    // round.
    files.put(needy, kNeedy);
    files.put(needy + ".bak", "old backup");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--ref", ref, needy});
    const test::QspatchRun result = patch(args, c.typed);
    EXPECT_EQ(result.status, c.status);
    // Stops here if a line is missing, since the next check indexes into the list. The second line
    // is the count.
    ASSERT_EQ(result.lines().size(), 2u);
    EXPECT_EQ(result.lines()[0], c.line);
    const bool done = c.status == 0;
    EXPECT_EQ(bytes(needy), done ? patchedNeedy() : kNeedy);
    EXPECT_EQ(bytes(needy + ".bak"), done ? kNeedy : "old backup");
    // The question goes to standard error, which keeps standard output to one line per module and
    // the count. Without a terminal, or with --yes, it must not be asked.
    EXPECT_EQ(result.err.find("replace the previous backup " + needy + ".bak? [y/N] ") !=
                  std::string::npos,
              c.asked)
        << result.err;
  }
}

TEST_F(PatchVerb, SaysWhyAModuleIsLeftAndGoesOn) {
  const std::string headless = test::inFolder("/d", "Short.esp");
  // The book in front needs the patch, but the record after it has an empty body under a size of
  // 50, so the walk runs past the end of the file. Such a module is left alone, not patched as far
  // as it could be read.
  files.put(headless, kNeedy + test::record("MISC", "", 50));
  const std::string blocked = test::inFolder("/d", "Blocked.esp");
  files.put(blocked, kNeedy);
  const std::string missing = test::inFolder("/d", "Missing.esp");
  // The backup of Blocked cannot be made.
  test::FaultyFileSystem faulty(files);
  // Matches by prefix, so it catches a new file made beside Blocked.esp under whatever suffix,
  // while Needy.esp can still get its backup.
  faulty.failWhen = [&](const test::FileStep& step) {
    return step.op == test::FileOp::kCreateNew && step.path.starts_with(blocked);
  };
  machine.fileSystem = &faulty;

  const test::QspatchRun result = patch({"--ref", ref, headless, blocked, missing, needy});
  EXPECT_EQ(result.status, cli::kExitUnreadable);
  // The lines follow the names, not the order of the arguments: Blocked, Needy, Short. The missing
  // file has no line here; it is reported on standard error.
  EXPECT_EQ(
      result.lines(),
      (Lines{"failed\t" + blocked + ": could not back up: " + test::kInjectedFailure,
             "patched\t" + needy, "unchanged\t" + headless + ": it could not be read to its end.",
             "1 module(s) patched"}));
  EXPECT_NE(result.err.find("cannot open " + missing), std::string::npos) << result.err;
  EXPECT_EQ(bytes(blocked), kNeedy);
  EXPECT_FALSE(files.exists(blocked + ".bak"));
  EXPECT_EQ(bytes(headless), kNeedy + test::record("MISC", "", 50));
}

// As "qspatch patch --yes *" in a Data Files folder names them: only plugins and saved games are
// touched, and the backup that stays is the original's.
TEST_F(PatchVerb, WhatIsNoPluginOrSavedGameByItsNameIsSkippedUnopened) {
  const std::string addon = test::inFolder("/d", "Needy.OMWADDON");
  const std::string master = test::inFolder("/d", "Morrowind.esm");
  // A file called just "esp" has no extension, so it must not pass for a plugin.
  const std::string noExtension = test::inFolder("/d", "esp");
  // This file is both an argument and the backup of another argument. Were it patched as a module,
  // the original bytes would be lost and the restore further down would bring back a patched file.
  files.put(needy + ".bak", kNeedy);
  files.put(addon, kNeedy);
  files.put(master, kNeedy);
  files.put(noExtension, kNeedy);
  test::FaultyFileSystem watched(files);
  machine.fileSystem = &watched;

  const test::QspatchRun result =
      patch({"--yes", "--ref", ref, addon, master, needy, needy + ".bak", noExtension});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  // The skipped files come first. The modules follow in the patch list's order, needy before
  // addon, though the arguments name them the other way round. Skipping a file does not spoil the
  // exit status.
  EXPECT_EQ(result.lines(),
            (Lines{"skipped\t" + master + ": not a plugin or saved game",
                   "skipped\t" + needy + ".bak: not a plugin or saved game",
                   "skipped\t" + noExtension + ": not a plugin or saved game", "patched\t" + needy,
                   "patched\t" + addon, "2 module(s) patched"}));
  for (const std::string& path : {master, needy + ".bak", noExtension}) {
    EXPECT_EQ(bytes(path), kNeedy) << path;
    EXPECT_FALSE(files.exists(path + ".bak")) << path;
  }
  // The backup is left out of this check because patching needy replaces it, which touches that
  // path legitimately.
  for (const test::FileStep& step : watched.steps) {
    EXPECT_TRUE(step.path != master && step.path != noExtension) << step.path;
  }
  EXPECT_EQ(bytes(addon + ".bak"), kNeedy);

  const test::QspatchRun back = machine.run({"restore", needy});
  EXPECT_EQ(back.lines()[0], "restored\t" + needy);
  EXPECT_EQ(bytes(needy), kNeedy);
  // The verbs that only read still take any module.
  EXPECT_EQ(machine.run({"scan", "--ref", ref, master}).lines()[0], "Yes\t" + master);
}

// A run without a module, a value given to --yes and an unknown option are all refused before the
// module is touched. A reference file that is not there has another status, since the command line
// itself was in order.
TEST_F(PatchVerb, UsageErrors) {
  EXPECT_EQ(patch({"--ref", ref}).status, cli::kExitUsage);
  EXPECT_EQ(patch({"--yes=1", needy}).status, cli::kExitUsage);
  EXPECT_EQ(patch({"--force", needy}).status, cli::kExitUsage);
  EXPECT_EQ(bytes(needy), kNeedy);
  EXPECT_EQ(patch({"--ref", "/none.dat", needy}).status, cli::kExitUnreadable);
  EXPECT_EQ(bytes(needy), kNeedy);
}

TEST_F(PatchVerb, TheModuleCheckedLastIsWalkedOnceUnlessItChangedSince) {
  for (const bool changes : {false, true}) {
    SCOPED_TRACE(changes ? "changed after the check" : "as checked");
    // Both rounds fix the write time, as a later time is what tells the verb that its first check
    // no longer holds.
    files.put(needy, kNeedy, {1'000'000'000, 0});
    test::FaultyFileSystem counting(files);
    int statuses = 0;
    counting.beforeStep = [&](const test::FileStep& step) {
      // The second look at the module is the one before its patch.
      if (changes && step.op == test::FileOp::kStatus && step.path == needy && ++statuses == 2) {
        // The same bytes with a time 60 seconds later. The time alone must cause the second walk,
        // as the verb cannot know that the content is equal.
        files.put(needy, kNeedy, {1'000'000'060, 0});
      }
    };
    machine.fileSystem = &counting;
    const test::QspatchRun result = patch({"--ref", ref, "--yes", needy});
    EXPECT_EQ(result.lines(), (Lines{"patched\t" + needy, "1 module(s) patched"}));
    EXPECT_EQ(bytes(needy), patchedNeedy());
    const auto opens = std::count_if(
        counting.steps.begin(), counting.steps.end(), [&](const test::FileStep& step) {
          return step.op == test::FileOp::kOpenRead && step.path == needy;
        });
    // As checked: one walk and the hold make 2. Changed: a second walk before the rewrite makes 3.
    EXPECT_EQ(opens, changes ? 3 : 2);  // each walk, and the hold of the rewrite
    // The next round should begin without a backup, as this one did.
    files.remove(needy + ".bak");
  }
}

// Two runs at once on one folder: the other one patches the module between this run's check
// and its own re-index of it.
TEST_F(PatchVerb, AModuleAnotherRunPatchedSinceTheCheckIsClean) {
  test::FaultyFileSystem otherRun(files);
  int statuses = 0;
  otherRun.beforeStep = [&](const test::FileStep& step) {
    if (step.op == test::FileOp::kStatus && step.path == needy && ++statuses == 2) {
      // Written beneath the wrapper just before the second status call returns its answer, so the
      // check saw a module in need and the re-index finds a patched one. It must then be reported
      // clean, with no backup: one made now would hold patched bytes and pass for the original.
      files.put(needy, patchedNeedy(), {1'000'000'060, 0});
    }
  };
  machine.fileSystem = &otherRun;
  const test::QspatchRun result = patch({"--ref", ref, needy});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  EXPECT_EQ(result.lines(), (Lines{"clean\t" + needy, "0 module(s) patched"}));
  EXPECT_EQ(bytes(needy), patchedNeedy());
  EXPECT_FALSE(files.exists(needy + ".bak"));
}

// The other run patches it between this run's re-index and its replace.
TEST_F(PatchVerb, AModuleAnotherRunPatchedDuringTheRewriteIsClean) {
  test::FaultyFileSystem otherRun(files);
  otherRun.beforeStep = [&](const test::FileStep& step) {
    // The flush of the temporary copy falls after the re-index and before that copy takes the
    // module's place, so the verb has to notice the change at its last step.
    if (step.op == test::FileOp::kFlush &&
        test::isTemporary(step.path, "Needy.esp", kRewriteTempKind)) {
      files.put(needy, patchedNeedy(), {1'000'000'060, 0});
    }
  };
  machine.fileSystem = &otherRun;
  const test::QspatchRun result = patch({"--ref", ref, needy});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  // The bytes would be the same had this run replaced the file too; the line and the count of 0
  // are what show that it held back.
  EXPECT_EQ(result.lines(), (Lines{"clean\t" + needy, "0 module(s) patched"}));
  EXPECT_EQ(bytes(needy), patchedNeedy());
}

TEST_F(PatchVerb, RestorePutsTheBackupBackWithItsTimeAndAsksWhenTheModuleChanged) {
  const FileTime time{1'111'111'111, 222'333'400};
  files.put(needy, kNeedy, time);
  // The rest needs a patched module with a backup, so the test stops here if there is none.
  ASSERT_EQ(patch({"--ref", ref, needy}).status, cli::kExitOk);
  ASSERT_EQ(bytes(needy), patchedNeedy());
  const auto restore = [&](std::vector<std::string> args, std::optional<std::string> typed) {
    args.insert(args.begin(), "restore");
    return machine.run(args, typed);
  };

  // Patching kept the module's time, so module and backup still agree and the restore neither asks
  // nor needs --yes.
  const test::QspatchRun back = restore({needy}, std::nullopt);
  EXPECT_EQ(back.status, cli::kExitOk) << back.err;
  EXPECT_EQ(back.lines(), (Lines{"restored\t" + needy, "1 module(s) restored"}));
  EXPECT_EQ(bytes(needy), kNeedy);
  EXPECT_EQ(files.status(needy).lastWrite, time);
  // Restoring copies the backup and leaves it in place, which the rounds below depend on: they use
  // the same one again.
  EXPECT_EQ(bytes(needy + ".bak"), kNeedy);

  // Changed after it was patched: another time than its backup's.
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> typed;
    int status;
    std::string line;
    bool restored;
  };
  const std::string changed = "unchanged\t" + needy + ": it changed after its backup was made; ";
  const Case cases[] = {
      {{needy}, std::nullopt, cli::kExitNeedsPatch, changed + "give --yes to restore it.", false},
      {{needy}, "n\n", cli::kExitNeedsPatch, changed + "it was kept.", false},
      {{needy}, "Y\n", cli::kExitOk, "restored\t" + needy, true},
      {{"--yes", needy}, std::nullopt, cli::kExitOk, "restored\t" + needy, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The backup still has the old time, so 60 seconds more marks the module as changed. Each
    // round starts from this content, since two of the rows restore over it.
    files.put(needy, "saved by an editor", {time.seconds + 60, 0});
    const test::QspatchRun run = restore(c.args, c.typed);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.lines(),
              (Lines{c.line, std::string(c.restored ? "1" : "0") + " module(s) restored"}));
    EXPECT_EQ(bytes(needy), c.restored ? kNeedy : "saved by an editor");
    // In these rows a question is expected exactly when there is a terminal to answer it; --yes
    // and a missing terminal both go without.
    EXPECT_EQ(run.err.find("put the backup back over it? [y/N]") != std::string::npos,
              c.typed.has_value());
  }
}

// A missing backup is a failure, not a module that needs patching, and the module keeps its bytes.
TEST_F(PatchVerb, RestoreRefusesWithoutABackupAndOnUsageErrors) {
  const test::QspatchRun none = machine.run({"restore", needy});
  EXPECT_EQ(none.status, cli::kExitUnreadable);
  EXPECT_EQ(none.lines(), (Lines{"unchanged\t" + needy + ": it has no backup " + needy + ".bak.",
                                 "0 module(s) restored"}));
  EXPECT_EQ(bytes(needy), kNeedy);
  EXPECT_EQ(machine.run({"restore"}).status, cli::kExitUsage);
  EXPECT_EQ(machine.run({"restore", "--force", needy}).status, cli::kExitUsage);
  // After "--" an argument is a path even if it looks like an option, so this asks for a module
  // named --yes.
  EXPECT_EQ(machine.run({"restore", "--", "--yes"}).lines(),
            (Lines{"unchanged\t--yes: it has no backup --yes.bak.", "0 module(s) restored"}));
}

// On the machine's own files: two spellings of one path name the same file only there.
TEST(PatchVerbOnDisk, OneFileUnderTwoNamesIsPatchedOnce) {
  test::TempDir dir;
  const std::string ref = dir.write("ref.dat", octavoReference());
  const std::string needy = dir.write("Needy.esp", kNeedy);
  // The same file by another spelling: "/./" adds a step that leads nowhere. It sorts before the
  // plain path because '.' comes before 'N', so this name gets the "patched" line although it was
  // given second.
  const std::string other = dir.path().string() + "/./Needy.esp";
  const test::QspatchRun result = test::runQspatch({"patch", "--ref", ref, needy, other});
  // One argument was left unchanged, and that shows in the exit status even though its file was
  // patched under the other name.
  EXPECT_EQ(result.status, cli::kExitNeedsPatch);
  EXPECT_EQ(result.lines(),
            (Lines{"patched\t" + other,
                   "unchanged\t" + needy + ": it is the same file as one listed before.",
                   "1 module(s) patched"}));
  EXPECT_EQ(test::readFile(needy), patchedNeedy());
  EXPECT_EQ(test::readFile(needy + ".bak"), kNeedy);
  // No temporary copy may remain in the folder, under whichever of the two names it was made.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(temporaryOwner(entry.path().filename().string())) << entry.path();
  }
}

#ifndef _WIN32
// Locks, links and special files of the machine's own file system.
class PatchVerbOnFiles : public testing::Test {
 protected:
  test::QspatchRun patch(std::vector<std::string> args) {
    args.insert(args.begin(), "patch");
    return test::runQspatch(args);
  }
  // Must stay first: the initialisers of ref and needy write into this folder, and members are set
  // up in the order they are declared.
  test::TempDir dir;
  std::string ref = dir.write("ref.dat", octavoReference());
  std::string needy = dir.write("Needy.esp", kNeedy);
};

TEST_F(PatchVerbOnFiles, ModuleAnotherRunHoldsIsLeftAndSaysSo) {
  // The handle has to outlive the run, as closing it would give up the hold. --yes answers the
  // question about backups and does not override a hold.
  const std::unique_ptr<InputFile> otherRun = systemFileSystem().openHeld(needy);
  const test::QspatchRun result = patch({"--ref", ref, "--yes", needy});
  EXPECT_EQ(result.status, cli::kExitNeedsPatch);
  EXPECT_EQ(result.lines(), (Lines{"unchanged\t" + needy + ": another program is patching it.",
                                   "0 module(s) patched"}));
  EXPECT_EQ(test::readFile(needy), kNeedy);
  // The hold is tried before a backup is made, so a refused module leaves no trace.
  EXPECT_FALSE(std::filesystem::exists(needy + ".bak"));
}

TEST_F(PatchVerbOnFiles, LinkedModulesAreThePatchedFilesAndTheLinesSayWhatHappened) {
  namespace fs = std::filesystem;
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.write("real/Target.esp", kNeedy);
  const std::string link = dir.file("Link.esp");
  // The target is relative, so it is resolved from the folder of the link. The checks below want
  // the link itself kept with this very text.
  fs::create_symlink("real/Target.esp", link);
  const std::string other = dir.file("Other.esp");
  fs::create_hard_link(needy, other);
  // A dangling link where the backup goes is no file of ours: it gives way to the backup.
  fs::create_symlink("nowhere.esp", needy + ".bak");
  const FileStatus before = systemFileSystem().status(needy);
  uint32_t owner = before.owner;
  uint32_t group = before.group;
  // Giving a file away takes root. Run as root, the test uses an owner other than its own, so a
  // copy that simply belonged to whoever runs the verb would be noticed; otherwise it checks that
  // the present owner stays.
  if (::geteuid() == 0) {
    owner = 1234;
    group = 5678;
    ASSERT_EQ(::chown(needy.c_str(), owner, group), 0);
  }

  const test::QspatchRun result = patch({"--ref", ref, link, needy});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  EXPECT_EQ(result.lines(),
            (Lines{"patched\t" + link,
                   "patched\t" + needy + "; its other hard links keep the unpatched content",
                   "2 module(s) patched"}));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/Target.esp");
  EXPECT_EQ(test::readFile(target), patchedNeedy());
  // The backup lies beside the real file, not beside the link.
  EXPECT_EQ(test::readFile(target + ".bak"), kNeedy);
  // Looks at the entry itself, without following it, so that even a dangling link under this name
  // would fail the check.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link + ".bak")));
  EXPECT_EQ(test::readFile(needy), patchedNeedy());
  // The patched copy takes over the name instead of being written into the old file, so another
  // hard link still leads to the old content. That is what the note in the printed line tells the
  // user.
  EXPECT_EQ(test::readFile(other), kNeedy);
  EXPECT_FALSE(fs::is_symlink(needy + ".bak"));
  EXPECT_EQ(test::readFile(needy + ".bak"), kNeedy);
  for (const std::string& path : {needy, needy + ".bak"}) {
    EXPECT_EQ(systemFileSystem().status(path).owner, owner) << path;
    EXPECT_EQ(systemFileSystem().status(path).group, group) << path;
  }
}

// A backup that is a link to another module would put that module's bytes in this one's place.
TEST_F(PatchVerbOnFiles, RestoreLeavesAModuleWhoseBackupIsNoRegularFile) {
  namespace fs = std::filesystem;
  const std::string other = dir.write("Other.esp", "another module");
  fs::create_symlink("Other.esp", needy + ".bak");
  const std::string second = dir.write("Second.esp", kNeedy);
  // A folder in the backup's place has to be refused just as the link is, and with the same words.
  fs::create_directory(second + ".bak");
  for (const std::string& path : {needy, second}) {
    SCOPED_TRACE(path);
    // --yes settles whether a changed module may be overwritten; it does not make an unfit backup
    // acceptable.
    const test::QspatchRun result = test::runQspatch({"restore", "--yes", path});
    EXPECT_EQ(result.status, cli::kExitUnreadable);
    EXPECT_EQ(result.lines(), (Lines{"unchanged\t" + path + ": its backup " + path +
                                         ".bak is not a regular file; it was left alone.",
                                     "0 module(s) restored"}));
    EXPECT_EQ(test::readFile(path), kNeedy);
  }
  EXPECT_EQ(test::readFile(other), "another module");
}

TEST_F(PatchVerbOnFiles, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  namespace fs = std::filesystem;
  // Opening a FIFO to read normally waits until someone writes to it, and /dev/zero never comes to
  // an end. Either would keep a verb that simply opened and read it from returning, so coming back
  // with a message is part of what is tested.
  const std::string fifo = dir.file("b.esp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir.file("c.esp");
  fs::create_directory(folder);
  const std::string device = dir.file("d.esp");
  fs::create_symlink("/dev/zero", device);
  for (const char* verb : {"scan", "patch"}) {
    SCOPED_TRACE(verb);
    const test::QspatchRun run = test::runQspatch({verb, "--ref", ref, fifo, device});
    EXPECT_EQ(run.status, cli::kExitUnreadable);
    for (const std::string& path : {fifo, device}) {
      EXPECT_NE(run.err.find("qspatch: cannot open " + path + ": is not a regular file\n"),
                std::string::npos)
          << run.err;
    }
  }
  // A folder holding a FIFO named like a module is scanned to its end; a folder named like one
  // is no module of it.
  const test::QspatchRun whole = test::runQspatch({"scan", "--ref", ref, dir.path().string()});
  // The folder also holds needy, which wants patching, yet the entries that could not be opened
  // decide the exit status.
  EXPECT_EQ(whole.status, cli::kExitUnreadable);
  EXPECT_NE(whole.err.find(fifo + ": is not a regular file"), std::string::npos) << whole.err;
  EXPECT_EQ(whole.err.find(folder), std::string::npos) << whole.err;
}
#endif

}  // namespace
}  // namespace qs
