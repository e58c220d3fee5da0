// Failures injected at every file operation and at every byte of the rewrite: whatever
// fails, the module is as it was (or, once replaced, whole and patched), the backup is
// the old one or a whole copy, and no temporary file stays behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/path.h"
#include "rewrite_fixture.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"
#include "support/temporary_names.h"

namespace qs::test {
namespace {

// The entry names no book ID, so it applies by model alone, and a book with this model and no
// script gains qs_octavo.
const std::vector<RefEntry> kEntries = {{"m\\Text_Octavo_01.nif", "qs_octavo", ""}};
// This text equals neither the module nor its patched form, so the checks can tell a backup left
// alone from a new one.
const std::string kOldBackup = "an older backup";

// The result is a set because directory_iterator lists entries in no particular order, and the
// tests compare the whole folder at once so that a stray file shows up.
std::set<std::string> names(const TempDir& folder) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

Book bookWithId(std::string id) {
  Book book;
  book.id = std::move(id);
  return book;
}

// Big enough that the backup and the rewrite each take several blocks.
std::string bigModule() {
  // Three fillers of 700,000 bytes bring the module above 2.1 million bytes. Each uses its own
  // letter, so a block copied to the wrong place changes the result instead of going unnoticed.
  std::string module = headerRecord();
  for (int i = 0; i < 3; ++i) {
    module +=
        record("MISC", subrecord("NAME", z("filler")) +
                           subrecord("DATA", std::string(700'000, static_cast<char>('a' + i))));
    module += bookRecord(bookWithId("b" + std::to_string(i)));
  }
  return module;
}

std::string smallModule() {
  return headerRecord() + bookRecord(Book()) + bookRecord(bookWithId("two"));
}

// What a run without faults yields. The failure tests take their loop bounds from steps and bytes,
// and compare a module that was replaced in spite of a fault with patched.
struct Clean {
  std::string patched;
  uint64_t steps;
  uint64_t bytes;
};

// Runs the same set-up as the failure tests, old backup included, so that step n here is step n of
// a failing run up to the fault.
Clean cleanRun(const std::string& module) {
  Rewrite rewrite(module, kEntries);
  rewrite.disk.put(kModulePath + ".bak", kOldBackup);
  FaultyFileSystem counting(rewrite.disk);
  rewrite.reindex(counting);
  // Indexing goes through the same counting layer. Its steps are dropped here so that the count
  // covers patchModule alone.
  counting.steps.clear();
  const PatchOutcome outcome =
      patchModule({counting, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  // This is an EXPECT because gtest's fatal assertions cannot be used in a function that returns a
  // value.
  EXPECT_EQ(outcome.result, PatchResult::kRewritten);
  return {rewrite.module(), counting.steps.size(), counting.bytesWritten};
}

// What every failure must leave.
void expectSafe(const Rewrite& rewrite, const PatchOutcome& outcome, const std::string& module,
                const std::string& patched) {
  const std::string now = rewrite.module();
  // The outcome and the bytes must agree: a run that reports kRewritten has the full patched
  // module in place, and with any other result not one byte has changed.
  if (outcome.result == PatchResult::kRewritten) {
    EXPECT_EQ(now, patched);
  } else {
    EXPECT_EQ(now, module);
  }
  const std::optional<std::string> backup = rewrite.disk.bytes(kModulePath + ".bak");
  // Fatal, since the lines below dereference the optional. It leaves this function alone, so the
  // caller's loop goes on with the next failure.
  ASSERT_TRUE(backup.has_value());
  // A half-written backup equals neither text. The message gives its size, not its bytes, which
  // may run to megabytes.
  EXPECT_TRUE(*backup == kOldBackup || *backup == module) << "backup of " << backup->size();
  if (outcome.result == PatchResult::kRewritten) {
    // Once the module has been replaced, the old backup is no longer good enough: the bytes just
    // overwritten must be found in the new one.
    EXPECT_EQ(*backup, module);
  }
  // Comparing the full list of paths catches a temporary file under whatever name it was left.
  EXPECT_EQ(rewrite.disk.paths(),
            (std::vector<std::string>{kRefPath, kModulePath, kModulePath + ".bak"}));
}

// The parameter picks the module: true for the one of several blocks, false for the small one.
class EveryFailure : public testing::TestWithParam<bool> {
 protected:
  std::string module() const { return GetParam() ? bigModule() : smallModule(); }
};

// Makes one fresh run for each step of the clean run and fails just that step, so every open,
// write, flush and move is hit once.
TEST_P(EveryFailure, AtEachStepLeavesModuleAndBackupWholeAndNoTemporaryFile) {
  const std::string module = this->module();
  const Clean clean = cleanRun(module);
  // Guards the loop below, which would pass without testing anything if no steps had been
  // recorded.
  ASSERT_GT(clean.steps, 10u);
  for (uint64_t failing = 1; failing <= clean.steps; ++failing) {
    SCOPED_TRACE("failing step " + std::to_string(failing));
    Rewrite rewrite(module, kEntries);
    rewrite.disk.put(kModulePath + ".bak", kOldBackup);
    FaultyFileSystem faulty(rewrite.disk);
    rewrite.reindex(faulty);
    // failAtStep counts from the first step the layer ever saw, the reindex included. If the
    // reindex took 4 steps, failing = 1 gives 5, the first step of patchModule.
    faulty.failAtStep = faulty.steps.size() + failing;
    const PatchOutcome outcome =
        patchModule({faulty, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
    // Shows that the chosen step was reached. Without this, a run that took fewer steps than the
    // clean one would pass as if it had survived a failure.
    EXPECT_EQ(faulty.failures, 1);
    expectSafe(rewrite, outcome, module, clean.patched);
    // Only the folder flush after the replace leaves the module patched.
    const FileStep& failed = faulty.steps.at(faulty.steps.size() - 1);
    if (outcome.result == PatchResult::kRewritten) {
      EXPECT_EQ(failed.op, FileOp::kFlushFolder);
    }
  }
}

// The rewrite is written while the backup is on its way to the disk, but the module is
// replaced only once the backup is durable under its name: flushed, moved, its folder
// flushed; the rewrite itself flushed before its move, and its folder after.
TEST_P(EveryFailure, TheModuleIsReplacedOnlyOnceItsBackupIsDurable) {
  Rewrite rewrite(module(), kEntries);
  FaultyFileSystem counting(rewrite.disk);
  rewrite.reindex(counting);
  counting.steps.clear();
  ASSERT_EQ(
      patchModule({counting, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen})
          .result,
      PatchResult::kRewritten);
  const std::vector<FileStep>& steps = counting.steps;
  // Gives the index of the first matching step, or -1 if there is none. The comparisons further
  // down have to reject that -1.
  const auto first = [&](const std::function<bool(const FileStep&)>& matches) {
    const auto found = std::find_if(steps.begin(), steps.end(), matches);
    return found == steps.end() ? -1 : static_cast<int>(found - steps.begin());
  };
  const auto flushOf = [&](std::string_view kind) {
    return first([kind](const FileStep& s) {
      return s.op == FileOp::kFlush && isTemporary(s.path, "Test.esp", kind);
    });
  };
  const auto replaceTo = [&](const std::string& to) {
    return first([&to](const FileStep& s) { return s.op == FileOp::kReplace && s.to == to; });
  };
  // The predicate sees a reference to the element inside steps, so its distance from steps.data()
  // is its index. This skips folder flushes that came earlier, which would prove nothing about the
  // given move.
  const auto folderFlushAfter = [&](int step) {
    return first([&, step](const FileStep& s) {
      return s.op == FileOp::kFlushFolder && &s - steps.data() > step;
    });
  };
  const int backupFlushed = flushOf(kBackupTempKind);
  const int backupNamed = replaceTo(kModulePath + ".bak");
  const int rewriteFlushed = flushOf(kRewriteTempKind);
  const int replaced = replaceTo(kModulePath);
  // A missing flush gives -1, which would pass the next check as smaller than any index, so it is
  // ruled out first. A missing move then fails that check, as no index is below -1.
  ASSERT_GE(backupFlushed, 0);
  EXPECT_LT(backupFlushed, backupNamed);
  const int backupFolder = folderFlushAfter(backupNamed);
  // With the flush at 4, the move at 5, the folder flush at 6 and the module's replacement at 9,
  // the chain 4 < 5 < 6 < 9 holds. A folder flush that never happened gives -1 and fails here.
  EXPECT_GT(backupFolder, backupNamed);
  EXPECT_LT(backupFolder, replaced);
  ASSERT_GE(rewriteFlushed, 0);
  EXPECT_LT(rewriteFlushed, replaced);
  EXPECT_GT(folderFlushAfter(replaced), replaced);
}

TEST_P(EveryFailure, DiskFullAfterAnyByteLeavesModuleAndBackupWhole) {
  const std::string module = this->module();
  const Clean clean = cleanRun(module);
  // A clean run writes each byte of the backup and of the patched module once. The expected
  // results below rest on this sum, because the limit is compared with the size of the backup.
  ASSERT_EQ(clean.bytes, module.size() + clean.patched.size());
  // The small module is cut at every byte. For the big one that would take over four million runs,
  // so it is cut about 65 times, and the odd stride moves the cut by one byte against 64 KiB
  // boundaries each time.
  const uint64_t stride = GetParam() ? 65'537 : 1;
  // The loop stops short of clean.bytes, because with that much room everything fits and nothing
  // fails.
  for (uint64_t limit = 0; limit < clean.bytes; limit += stride) {
    SCOPED_TRACE("bytes before the disk is full: " + std::to_string(limit));
    Rewrite rewrite(module, kEntries);
    rewrite.disk.put(kModulePath + ".bak", kOldBackup);
    FaultyFileSystem faulty(rewrite.disk);
    rewrite.reindex(faulty);
    faulty.failAfterBytes = limit;
    const PatchOutcome outcome =
        patchModule({faulty, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
    // The backup takes the first module.size() bytes. A limit one below that cuts off its last
    // byte, while a limit of exactly that size lets it finish and stops the first byte of the
    // rewrite.
    EXPECT_EQ(outcome.result,
              limit < module.size() ? PatchResult::kBackupFailed : PatchResult::kPatchFailed);
    expectSafe(rewrite, outcome, module, clean.patched);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EveryFailure, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& tested) {
                           return tested.param ? "SeveralBlocks" : "OneBlock";
                         });

// The same three failures on the machine's own files.
struct OnDisk {
  const char* name;
  // Picks the steps to fail by what they do and to which file, so a case does not depend on how
  // many steps come before it.
  std::function<bool(const FileStep&)> failWhen;
  PatchResult result;
  // Whether the new backup had already taken its name when the failure struck.
  bool backupIsNew;
};

class FailureOnDisk : public testing::TestWithParam<OnDisk> {};

TEST_P(FailureOnDisk, LeavesModuleAndBackupAsTheyWereAndNoTemporaryFile) {
  TempDir folder;
  const std::string module = smallModule();
  const std::string path = folder.write("Mine.esp", module);
  folder.write("Mine.esp.bak", kOldBackup);
  const std::string ref = folder.write("QSScripts.dat", referenceFile(kEntries));
  FileSystem& disk = systemFileSystem();
  disk.setLastWrite(path, {1'100'000'000, 987'654'321});
  // Read back after setting, because a file system may store the time more coarsely than it was
  // given. The later check compares with what was really kept.
  const FileStatus before = disk.status(path);

  RefTable lvref;
  ReadStream refStream = ReadStream::openFile(disk, ref);
  WalkObserver quiet;
  Loaddat(refStream, lvref, quiet);
  FaultyFileSystem faulty(disk);
  // Set before the module is read through this layer. That is harmless, as the predicates match
  // writes, flushes and moves, not reads.
  faulty.failWhen = GetParam().failWhen;
  // Taken before the module is read, so that a change made during or after the reading differs
  // from the snapshot.
  const ModuleSnapshot seen = snapshotOf(faulty, path);
  ReadStream stream = ReadStream::openFile(faulty, path);
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  Loadsource(stream, index, lvdisplay, quiet);
  const PatchPlan plan = planPatch(index, lvref);

  const PatchOutcome outcome = patchModule({faulty, path, ref, lvref, plan, seen});
  EXPECT_EQ(outcome.result, GetParam().result);
  EXPECT_FALSE(outcome.detail.empty());
  EXPECT_EQ(readFile(path), module);
  EXPECT_EQ(readFile(path + ".bak"), GetParam().backupIsNew ? module : kOldBackup);
  EXPECT_EQ(disk.status(path).lastWrite, before.lastWrite);
  // An equal identity shows that the path still leads to the same file, not to a new one with
  // equal bytes.
  EXPECT_EQ(disk.status(path).identity, before.identity);
  EXPECT_EQ(names(folder), (std::set<std::string>{"Mine.esp", "Mine.esp.bak", "QSScripts.dat"}));
}

// Matches writes to the temporary file of the given kind, since new contents are written there and
// not under the final name.
bool writesTo(const FileStep& step, std::string_view kind) {
  return step.op == FileOp::kWrite && isTemporary(step.path, "Mine.esp", kind);
}

// The move of the backup divides the cases: a failure up to and including it leaves the old backup
// and gives kBackupFailed, a later one leaves a copy of the module and gives kPatchFailed. The
// file names are compared whole, so the Replace case lets the move to Mine.esp.bak pass and fails
// the move to Mine.esp.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureOnDisk,
    testing::Values(
        OnDisk{"BackupWrite", [](const FileStep& s) { return writesTo(s, kBackupTempKind); },
               PatchResult::kBackupFailed, false},
        OnDisk{"BackupMove",
               [](const FileStep& s) {
                 return s.op == FileOp::kReplace && fileNamePart(s.to) == "Mine.esp.bak";
               },
               PatchResult::kBackupFailed, false},
        OnDisk{"RewriteWrite", [](const FileStep& s) { return writesTo(s, kRewriteTempKind); },
               PatchResult::kPatchFailed, true},
        OnDisk{"RewriteFlush",
               [](const FileStep& s) {
                 return s.op == FileOp::kFlush && isTemporary(s.path, "Mine.esp", kRewriteTempKind);
               },
               PatchResult::kPatchFailed, true},
        OnDisk{"Replace",
               [](const FileStep& s) {
                 return s.op == FileOp::kReplace && fileNamePart(s.to) == "Mine.esp";
               },
               PatchResult::kPatchFailed, true}),
    [](const testing::TestParamInfo<OnDisk>& tested) { return std::string(tested.param.name); });

// The backup by the kernel's copy (a clone where the file system shares blocks), and by the
// program's own copy where the file layer serves none, as FaultyFileSystem's files do.
class RewriterOnDisk : public testing::TestWithParam<bool> {};

TEST_P(RewriterOnDisk, KeepsTheExactLastWriteTimeAndPermissionBits) {
  TempDir folder;
  const std::string module = smallModule();
  const std::string path = folder.write("Mine.esp", module);
  const std::string ref = folder.write("QSScripts.dat", referenceFile(kEntries));
  // Named like a temporary file of this module. The run has to remove it, which the list of names
  // at the end checks.
  folder.write("Mine.esp.0123456789abcdef.patch.tmp", "left over from a crash");
  // No fault is set on this layer. It serves here just to make the rewriter copy the backup by
  // itself.
  FaultyFileSystem copiesItself(systemFileSystem());
  FileSystem& disk = GetParam() ? static_cast<FileSystem&>(copiesItself) : systemFileSystem();
#ifndef _WIN32
  // An unusual mode on purpose: a newly created file would get 0644 or 0600 under the common
  // umasks, so 0604 can be there afterwards only if it was carried over.
  disk.setPermissions(path, 0604);  // Windows keeps no mode bits
#endif
  const FileTime time{1'050'000'001, 123'456'700};  // whole 100 ns ticks, as Windows keeps them
  disk.setLastWrite(path, time);
  const FileIdentity identity = disk.status(path).identity;

  RefTable lvref;
  ReadStream refStream = ReadStream::openFile(disk, ref);
  WalkObserver quiet;
  Loaddat(refStream, lvref, quiet);
  const ModuleSnapshot seen = snapshotOf(disk, path);
  ReadStream stream = ReadStream::openFile(disk, path);
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  Loadsource(stream, index, lvdisplay, quiet);
  const PatchPlan plan = planPatch(index, lvref);
  ASSERT_EQ(patchModule({disk, path, ref, lvref, plan, seen}).result, PatchResult::kRewritten);

  const FileStatus after = disk.status(path);
  EXPECT_EQ(after.lastWrite, time);
#ifndef _WIN32
  EXPECT_EQ(after.permissions, 0604u);
#endif
  // A new identity shows that the module was replaced by another file and not overwritten in
  // place, so its time and mode had to be set on that new file.
  EXPECT_NE(after.identity, identity);
  EXPECT_NE(readFile(path), module);
  EXPECT_EQ(readFile(path + ".bak"), module);
  // The backup carries the module's own time, not the moment of copying.
  EXPECT_EQ(disk.status(path + ".bak").lastWrite, time);
#ifndef _WIN32
  EXPECT_EQ(disk.status(path + ".bak").permissions, 0604u);
#endif
  EXPECT_EQ(names(folder), (std::set<std::string>{"Mine.esp", "Mine.esp.bak", "QSScripts.dat"}));
}

INSTANTIATE_TEST_SUITE_P(Backup, RewriterOnDisk, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& tested) {
                           return std::string(tested.param ? "CopiedBlockByBlock" : "ByTheKernel");
                         });

}  // namespace
}  // namespace qs::test
