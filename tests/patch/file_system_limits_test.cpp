// What the rewriter and the restore do where the file system falls short: it loses the
// time given, keeps no locks, has no room for another file, or another program rewrites the
// module in place and puts its date back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "patch/restore.h"
#include "patch/temporary_file.h"
#include "platform/path.h"
#include "rewrite_fixture.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"
#include "support/temporary_names.h"

namespace qs::test {
namespace {

const std::string kNeedy = headerRecord() + bookRecord(Book());
const std::vector<RefEntry> kEntries = {{"m\\Text_Octavo_01.nif", "qs_octavo", ""}};

// Stamps the current time whatever time is asked for, as bindfs and exfat-fuse did when
// the access time was left out.
class TimeDropping : public MemoryFileSystem {
 public:
  void setTimes(const std::string& path, FileTime, FileTime) override {
    MemoryFileSystem::setTimes(path, now, now);
  }
};

TEST(FileSystemThatDropsTheTime, PatchAndRestoreFailAndLeaveTheModuleAsItWas) {
  Rewrite rewrite(kNeedy, kEntries);
  TimeDropping disk;
  disk.now = {1'700'000'000, 0};
  const FileTime time{1'200'000'000, 123'456'789};
  disk.put(kModulePath, kNeedy, time);
  disk.put(kRefPath, *rewrite.disk.bytes(kRefPath));
  const PatchOutcome outcome = rewrite.run(disk);
  EXPECT_EQ(outcome.result, PatchResult::kBackupFailed);
  EXPECT_NE(outcome.detail.find("did not keep the file's last-write time"), std::string::npos)
      << outcome.detail;
  EXPECT_EQ(disk.bytes(kModulePath), kNeedy);
  EXPECT_EQ(disk.status(kModulePath).lastWrite, time);
  EXPECT_EQ(disk.paths(), (std::vector<std::string>{kRefPath, kModulePath}));

  disk.put(kModulePath + ".bak", "the original", time);
  const RestoreOutcome restored = restoreModule(disk, kModulePath, [] { return true; });
  EXPECT_EQ(restored.result, RestoreResult::kFailed);
  EXPECT_NE(restored.detail.find("did not keep the file's last-write time"), std::string::npos);
  EXPECT_EQ(disk.bytes(kModulePath), kNeedy);
  EXPECT_EQ(disk.paths().size(), 3u);  // no temporary file left
}

TEST(FileSystemThatKeepsTheTime, IsGivenBothTimesOfTheModule) {
  Rewrite rewrite(kNeedy, kEntries);
  rewrite.disk.setTimes(kModulePath, {1'300'000'000, 5}, {1'200'000'000, 123'456'789});
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  for (const std::string& path : {kModulePath, kModulePath + ".bak"}) {
    const FileStatus after = rewrite.disk.status(path);
    EXPECT_EQ(after.lastWrite, (FileTime{1'200'000'000, 123'456'789})) << path;
    EXPECT_EQ(after.lastAccess, (FileTime{1'300'000'000, 5})) << path;
  }
}

// A file system without mode bits (ENOSYS, EOPNOTSUPP from chmod) patches all the same.
class WithoutModeBits : public MemoryFileSystem {
 public:
  void setPermissions(const std::string& path, uint32_t) override {
    throw NotSupported(path, "Operation not supported");
  }
};

TEST(FileSystemWithoutModeBits, PatchesAndRestores) {
  Rewrite rewrite(kNeedy, kEntries);
  WithoutModeBits disk;
  disk.put(kModulePath, kNeedy, {1'200'000'000, 0});
  disk.put(kRefPath, *rewrite.disk.bytes(kRefPath));
  EXPECT_EQ(rewrite.run(disk).result, PatchResult::kRewritten);
  EXPECT_EQ(disk.bytes(kModulePath + ".bak"), kNeedy);
  EXPECT_EQ(restoreModule(disk, kModulePath, [] { return true; }).result, RestoreResult::kRestored);
  EXPECT_EQ(disk.bytes(kModulePath), kNeedy);
}

// Where nothing can be locked, a live run's temporary file looks like a leftover: only this
// module's, and only old ones, go.
TEST(FileSystemWithoutLocks, RemovesOnlyItsOwnModulesDayOldTemporaryFiles) {
  Rewrite rewrite(kNeedy, kEntries);
  rewrite.disk.refusesLocks = true;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const FileTime fresh{now - 60, 0};
  const FileTime old{now - 2 * 24 * 60 * 60, 0};
  rewrite.disk.put("/data/Other.esp", "other");
  rewrite.disk.put("/data/Other.esp.00112233445566aa.patch.tmp", "live", fresh);
  rewrite.disk.put("/data/Other.esp.00112233445566bb.bak.tmp", "old", old);
  rewrite.disk.put(kModulePath + ".00112233445566cc.patch.tmp", "live", fresh);
  rewrite.disk.put(kModulePath + ".00112233445566dd.bak.tmp", "old", old);
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  EXPECT_EQ(rewrite.disk.paths(),
            (std::vector<std::string>{
                kRefPath, "/data/Other.esp", "/data/Other.esp.00112233445566aa.patch.tmp",
                "/data/Other.esp.00112233445566bb.bak.tmp", kModulePath,
                kModulePath + ".00112233445566cc.patch.tmp", kModulePath + ".bak"}));
}

TEST(FileSystemWithLocks, RemovesEveryLeftoverOfAModuleItCanHold) {
  Rewrite rewrite(kNeedy, kEntries);
  rewrite.disk.put("/data/Other.esp", "other");
  rewrite.disk.put("/data/Other.esp.00112233445566aa.patch.tmp", "left");
  rewrite.disk.put(kModulePath + ".00112233445566cc.patch.tmp", "left");
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  EXPECT_EQ(rewrite.disk.paths(), (std::vector<std::string>{kRefPath, "/data/Other.esp",
                                                            kModulePath, kModulePath + ".bak"}));
}

// A temporary file that cannot be made names the reason, and no backup is left behind.
TEST(TemporaryFileThatCannotBeMade, NamesTheReasonAndLeavesNoBackup) {
  Rewrite rewrite(kNeedy, kEntries);
  rewrite.disk.put(kModulePath + ".bak", "the old backup");
  FaultyFileSystem faulty(rewrite.disk);
  faulty.failWhen = [](const FileStep& step) {
    return step.op == FileOp::kCreateNew && isTemporary(step.path, "Test.esp", kRewriteTempKind);
  };
  const PatchOutcome outcome = rewrite.run(faulty);
  EXPECT_EQ(outcome.result, PatchResult::kOpenFailed);
  EXPECT_EQ(outcome.detail,
            std::string("could not create a temporary file beside it: ") + kInjectedFailure);
  EXPECT_EQ(rewrite.module(), kNeedy);
  EXPECT_EQ(rewrite.disk.bytes(kModulePath + ".bak"), "the old backup");
  EXPECT_EQ(rewrite.disk.paths().size(), 3u);
}

TEST(TemporaryNames, FitInAFolderEntryWheneverTheModuleNameDoes) {
  for (const size_t length : {8u, 200u, 228u, 229u, 236u, 237u, 251u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".esp";
    for (const std::string_view kind : {kRewriteTempKind, kBackupTempKind}) {
      MemoryFileSystem disk;
      const OwnTemporary temp(disk, "/d/" + name, kind);
      const std::string_view made = fileNamePart(temp.path());
      EXPECT_LE(made.size(), kLongestFileName) << length;
      EXPECT_TRUE(isTemporary(temp.path(), name, kind)) << length << ' ' << made;
      const auto owner = temporaryOwner(made);
      ASSERT_TRUE(owner) << made;
      EXPECT_EQ(ownsTemporary("other.esp", *owner), false);
    }
  }
}

// A long-named module is patched on a real folder, and a killed run's short-named leftover
// is swept by the next run.
#ifndef _WIN32  // such paths pass MAX_PATH there
TEST(TemporaryNames, LongModuleNamePatchesOnDiskAndItsLeftoversAreSwept) {
  TempDir folder;
  for (const size_t length : {229u, 245u}) {
    const std::string name = std::string(length - 4, 'x') + ".esp";
    const std::string path = folder.write(name, kNeedy);
    const std::string ref = folder.write("QSScripts.dat", referenceFile(kEntries));
    FileSystem& disk = systemFileSystem();
    const std::string leftover = std::string(folderPart(path)) +
                                 temporaryStem(name, kRewriteTempKind) +
                                 ".0123456789abcdef.bak.tmp";
    if (leftover.size() - folderPart(path).size() <= kLongestFileName) {
      std::ofstream(leftover) << "killed";
    }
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
    const PatchOutcome outcome = patchModule({disk, path, ref, lvref, plan, seen});
    EXPECT_EQ(outcome.result, PatchResult::kRewritten) << length << ' ' << outcome.detail;
    EXPECT_EQ(readFile(path + ".bak"), kNeedy);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::set<std::string>{name, name + ".bak", "QSScripts.dat"})) << length;
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".bak");
  }
}
#endif

// rsync --inplace -t: the same size and date, other bytes, while the run was between its
// scan and its hold. Only the status-change time tells.
TEST(ModuleRewrittenInPlace, WithItsSizeAndDatePutBackIsNotWrittenOver) {
  TempDir folder;
  const std::string path = folder.write("Mine.esp", kNeedy);
  const std::string ref = folder.write("QSScripts.dat", referenceFile(kEntries));
  FileSystem& disk = systemFileSystem();
  RefTable lvref;
  ReadStream refStream = ReadStream::openFile(disk, ref);
  WalkObserver quiet;
  Loaddat(refStream, lvref, quiet);
  const ModuleSnapshot seen = snapshotOf(disk, path);
  ReadStream stream = ReadStream::openFile(disk, path);
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  Loadsource(stream, index, lvdisplay, quiet);
  stream = ReadStream();
  const PatchPlan plan = planPatch(index, lvref);

  // The status-change time comes from the kernel's coarse clock: let it move on.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string other = kNeedy;
  other.back() = 'X';
  {
    std::fstream inPlace(path, std::ios::in | std::ios::out | std::ios::binary);
    inPlace.write(other.data(), static_cast<std::streamsize>(other.size()));
  }
  disk.setLastWrite(path, seen.lastWrite);
  ASSERT_EQ(disk.status(path).size, seen.size);
  ASSERT_EQ(disk.status(path).identity, seen.identity);

  const PatchOutcome outcome = patchModule({disk, path, ref, lvref, plan, seen});
  EXPECT_EQ(outcome.result, PatchResult::kRefused);
  EXPECT_EQ(outcome.refusal, Refusal::kChanged);
  EXPECT_EQ(readFile(path), other);
}

}  // namespace
}  // namespace qs::test
