// Putting a backup back: what is restored, when it asks, what it refuses, and that a failure
// at any step of the file layer leaves the module as it was or the whole backup.

#include <gtest/gtest.h>

#include "patch/restore.h"
#include "rewrite_fixture.h"
#include "support/faulty_file_system.h"

namespace qs::test {
namespace {

const std::string kModule = "/data/Mod.esp";
const std::string kBackup = "/data/Mod.esp.bak";
// Carries a nanosecond part, so a restore that kept only whole seconds would fail the time
// comparison.
const FileTime kPatchedTime{1'200'000'000, 123'456'789};

struct RestoreCase {
  const char* name;
  bool withBackup;
  bool withModule;
  FileTime moduleTime;  // the backup has kPatchedTime
  bool held;            // by another run
  bool answer;          // to the question, when it is asked
  RestoreResult result;
  bool asked;
};

// GoogleTest finds this by argument type and prints the case name in place of the struct's raw
// bytes.
void PrintTo(const RestoreCase& tested, std::ostream* out) {
  *out << tested.name;
}

class Restore : public testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, PutsTheBackupBackOrSaysWhyNot) {
  const RestoreCase& c = GetParam();
  MemoryFileSystem disk;
  // The two files differ in bytes and mode, 0600 against 0644, so the checks below can tell which
  // one a restored module took after.
  if (c.withModule) disk.put(kModule, "patched module", c.moduleTime, 0600);
  if (c.withBackup) disk.put(kBackup, "original module", kPatchedTime, 0644);
  std::unique_ptr<InputFile> otherRun;
  // The handle lives to the end of the test, so the module is still held while restoreModule runs.
  if (c.held) otherRun = disk.openHeld(kModule);
  bool asked = false;
  const RestoreOutcome outcome = restoreModule(disk, kModule, [&] {
    asked = true;
    return c.answer;
  });
  EXPECT_EQ(outcome.result, c.result) << outcome.detail;
  EXPECT_EQ(asked, c.asked);
  if (c.result == RestoreResult::kRestored) {
    EXPECT_EQ(disk.bytes(kModule), "original module");
    EXPECT_EQ(disk.status(kModule).lastWrite, kPatchedTime);
    EXPECT_EQ(disk.status(kModule).permissions, 0644u);
  } else if (c.withModule) {
    EXPECT_EQ(disk.bytes(kModule), "patched module");
    EXPECT_EQ(disk.status(kModule).lastWrite, c.moduleTime);
  }
  if (c.withBackup) {
    EXPECT_EQ(disk.bytes(kBackup), "original module");
  }
  // The paths are compared whole and in order, so a leftover temporary file fails the test. A
  // missing module comes back only when the restore succeeds.
  std::vector<std::string> expected;
  if (c.withModule || c.result == RestoreResult::kRestored) expected.push_back(kModule);
  if (c.withBackup) expected.push_back(kBackup);
  EXPECT_EQ(disk.paths(), expected);
}

constexpr FileTime kLater{1'300'000'000, 0};

// In SameTime and ModuleMissing the answer is no, so a needless question would show as a decline
// as well as in asked. HeldByAnotherRun has equal times and a yes, which leaves the other run as
// the only reason for kBusy.
INSTANTIATE_TEST_SUITE_P(Cases, Restore,
                         testing::Values(RestoreCase{"SameTime", true, true, kPatchedTime, false,
                                                     false, RestoreResult::kRestored, false},
                                         RestoreCase{"ChangedAndAllowed", true, true, kLater, false,
                                                     true, RestoreResult::kRestored, true},
                                         RestoreCase{"ChangedAndDeclined", true, true, kLater,
                                                     false, false, RestoreResult::kDeclined, true},
                                         RestoreCase{"ModuleMissing", true, false, kPatchedTime,
                                                     false, false, RestoreResult::kRestored, false},
                                         RestoreCase{"NoBackup", false, true, kPatchedTime, false,
                                                     true, RestoreResult::kNoBackup, false},
                                         RestoreCase{"HeldByAnotherRun", true, true, kPatchedTime,
                                                     true, true, RestoreResult::kBusy, false}),
                         [](const testing::TestParamInfo<RestoreCase>& tested) {
                           return std::string(tested.param.name);
                         });

TEST(Restore, AFailureAtAnyStepLeavesTheModuleOrTheWholeBackupAndNoTemporaryFile) {
  uint64_t steps = 0;
  int restored = 0;
  // No upper bound is needed: each pass fails one later step on a fresh disk, and the first pass
  // where nothing fails ends the loop. If a restore took 12 steps, pass 13 would find nothing to
  // fail and set steps to 12.
  for (uint64_t failing = 1;; ++failing) {
    SCOPED_TRACE(testing::Message() << "step " << failing);
    MemoryFileSystem disk;
    disk.put(kModule, "patched module", kPatchedTime);
    disk.put(kBackup, "original module", kPatchedTime);
    FaultyFileSystem faulty(disk);
    faulty.failAtStep = failing;
    const RestoreOutcome outcome = restoreModule(faulty, kModule, [] { return true; });
    // A failed question whether the backup exists reads as none.
    if (faulty.failures == 0) {
      EXPECT_EQ(outcome.result, RestoreResult::kRestored);
      steps = failing - 1;
      break;
    }
    const std::optional<std::string> module = disk.bytes(kModule);
    EXPECT_TRUE(module == "patched module" || module == "original module");
    if (outcome.result == RestoreResult::kRestored) {
      ++restored;
      EXPECT_EQ(module, "original module");
      // Only what is best effort fails without failing the restore.
      EXPECT_TRUE(isOp(faulty.steps[failing - 1],
                       {FileOp::kList, FileOp::kSetOwner, FileOp::kFlushFolder}));
    } else {
      EXPECT_FALSE(outcome.detail.empty());
    }
    EXPECT_EQ(disk.bytes(kBackup), "original module");
    EXPECT_EQ(disk.paths(), (std::vector<std::string>{kModule, kBackup}));
  }
  // Guards against a loop that ends at once because restoreModule hardly touched the file layer.
  // The count of 3 below pins how many failing steps a restore survives.
  EXPECT_GT(steps, 5u);
  EXPECT_EQ(restored, 3);
}

TEST(Restore, ABackupAnotherRunRenewedBeforeTheHoldIsTakenAsItIsThen) {
  // A patch run that held the module put a new copy of the original in the backup's place
  // between this run's first look at the backup and its hold on the module.
  MemoryFileSystem disk;
  disk.put(kModule, "patched module", kPatchedTime);
  disk.put(kBackup, "original module", kPatchedTime);
  FaultyFileSystem faulty(disk);
  bool renewed = false;
  faulty.beforeStep = [&](const FileStep& step) {
    if (renewed || step.op != FileOp::kOpenRead || step.path != kModule) return;
    renewed = true;
    disk.put(kBackup, "original module", kPatchedTime);
  };
  const RestoreOutcome outcome = restoreModule(faulty, kModule, [] { return true; });
  EXPECT_TRUE(renewed);
  EXPECT_EQ(outcome.result, RestoreResult::kRestored) << outcome.detail;
  EXPECT_EQ(disk.bytes(kModule), "original module");
}

TEST(Restore, ALinkStaysAndItsFileIsRestored) {
  // The in-memory files have no links; the followed path stands in for the link's file.
  class Linked : public MemoryFileSystem {
   public:
    std::string resolveLinks(const std::string& path) override {
      return path == "/games/Link.esp" ? kModule : path;
    }
  } disk;
  disk.put("/games/Link.esp", "the link itself");
  disk.put(kModule, "patched module", kPatchedTime);
  disk.put(kBackup, "original module", kPatchedTime);
  // Equal times mean no question, so the answer of no goes unused. No backup stands beside the
  // link, so kRestored also shows that the .bak was looked for beside the followed path.
  EXPECT_EQ(restoreModule(disk, "/games/Link.esp", [] { return false; }).result,
            RestoreResult::kRestored);
  EXPECT_EQ(disk.bytes(kModule), "original module");
  EXPECT_EQ(disk.bytes("/games/Link.esp"), "the link itself");
}

}  // namespace
}  // namespace qs::test
