// Modules the rewrite leaves as they are, and why; and what it does with a data file or
// module that is not what the tables were built from.

#include <gtest/gtest.h>

#include "rewrite_fixture.h"
#include "support/faulty_file_system.h"
#include "support/temporary_names.h"

namespace qs::test {
namespace {

const std::vector<RefEntry> kEntries = {{"m\\Text_Octavo_01.nif", "qs_octavo", ""}};
// A book without a script whose model matches kEntries, so it is enough to make a rewrite
// worthwhile.
const std::string kNeedy = bookRecord(Book());
// A record that is not a book, used as filler and to have bytes after a book.
const std::string kOther = record("MISC", subrecord("NAME", z("coin")));

struct Refused {
  const char* name;
  std::string module;
  // The raw bytes of the data file rather than a list of entries, so a case can hold a file that
  // referenceFile would not build.
  std::string reference;
  Refusal refusal;
};

// gtest finds this by argument-dependent lookup and prints the name of a failing case instead of
// the bytes of its module.
void PrintTo(const Refused& refused, std::ostream* out) {
  *out << refused.name;
}

class RewriterRefuses : public testing::TestWithParam<Refused> {};

// The refusal is settled when the plan is made, and patchModule has to hand it on without touching
// a file.
TEST_P(RewriterRefuses, BeforeAnythingIsWritten) {
  const Refused& c = GetParam();
  Rewrite rewrite(c.module, c.reference);
  FaultyFileSystem counting(rewrite.disk);
  rewrite.reindex(counting);
  EXPECT_EQ(rewrite.plan.refusal, c.refusal);
  // Drops the reads made by the reindex, so that whatever is recorded from here on comes from
  // patchModule.
  counting.steps.clear();
  const PatchOutcome outcome =
      patchModule({counting, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  EXPECT_EQ(outcome.result, PatchResult::kRefused);
  EXPECT_EQ(outcome.refusal, c.refusal);
  // Stricter than finding no new files: not even an open or a status call may happen for a refused
  // plan.
  EXPECT_TRUE(counting.steps.empty());
  EXPECT_EQ(rewrite.disk.paths(), (std::vector<std::string>{kRefPath, kModulePath}));
}

// A reference entry whose SCRI holds no data, so its script place stays empty.
const std::string kScriptless = leadingBlock() + subrecord("MODL", z("m\\Text_Octavo_01.nif")) +
                                subrecord("SCRI", "") + subrecord("NAME", "");

// The last argument of record and subrecord overrides the length they claim. A MISC record with a
// body of 10 bytes that claims 400 runs past the end of the file, so the walk is incomplete. In
// the book that does not tile, TEXT claims 5 bytes and holds 2, but kOther follows, so the overrun
// lands on bytes that exist. The walk then reaches the end, and the answer is kNothingToAdd
// instead of kIncomplete.
INSTANTIATE_TEST_SUITE_P(
    Reasons, RewriterRefuses,
    testing::Values(
        Refused{"LastRecordRunsPastTheEnd",
                headerRecord() + kNeedy + record("MISC", subrecord("NAME", z("x")), 400),
                referenceFile(kEntries), Refusal::kIncomplete},
        Refused{"WalkFailsInsideABook",
                headerRecord() + record("BOOK", subrecord("NAME", z("b"), 900)),
                referenceFile(kEntries), Refusal::kIncomplete},
        Refused{"BeginsWithABook", kNeedy + headerRecord(), referenceFile(kEntries),
                Refusal::kNoHeader},
        Refused{"OnlyBooks", kNeedy + kNeedy, referenceFile(kEntries), Refusal::kNoHeader},
        Refused{"NoBooks", headerRecord() + kOther, referenceFile(kEntries),
                Refusal::kNothingToAdd},
        Refused{"MatchingEntryHasNoScript", headerRecord() + kNeedy, kScriptless,
                Refusal::kNothingToAdd},
        Refused{"NeedyBookDoesNotTile",
                headerRecord() +
                    record("BOOK", subrecord("MODL", z("m\\Text_Octavo_01.nif")) +
                                       subrecord("TEXT", "ab", 5)) +
                    kOther,
                referenceFile(kEntries), Refusal::kNothingToAdd},
        Refused{"NoReferenceEntries", headerRecord() + kNeedy, leadingBlock(),
                Refusal::kNothingToAdd}),
    [](const testing::TestParamInfo<Refused>& tested) { return std::string(tested.param.name); });

TEST(RewriterRefuses, ModuleThatChangedSizeSinceTheReindex) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  rewrite.reindex(rewrite.disk);
  // The plan's offsets and sizes were worked out for the shorter module and do not cover the added
  // record.
  const std::string changed = headerRecord() + kNeedy + kOther;
  rewrite.disk.put(kModulePath, changed, {1'300'000'000, 0});
  const PatchOutcome outcome =
      patchModule({rewrite.disk, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  EXPECT_EQ(outcome.refusal, Refusal::kChanged);
  EXPECT_EQ(rewrite.module(), changed);
  // There is no backup in the list, so the change was noticed before one was made.
  EXPECT_EQ(rewrite.disk.paths(), (std::vector<std::string>{kRefPath, kModulePath}));
}

TEST(RewriterRefuses, ModuleWrittenToWhileThePatchedOneWasBuilt) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  FaultyFileSystem watching(rewrite.disk);
  rewrite.reindex(watching);
  // Taken now so the save below can write the very same bytes. Size and content then give nothing
  // away, and just the new time shows that someone wrote the file.
  const std::string sameSize = rewrite.module();
  // Someone saves the module (same size, new time) while the temporary file is flushed.
  watching.beforeStep = [&](const FileStep& step) {
    // The flush of the rewrite comes after all its bytes are written and before the module is
    // replaced, so a check made only at the start of the patch would miss this save.
    if (step.op == FileOp::kFlush && isTemporary(step.path, "Test.esp", kRewriteTempKind)) {
      rewrite.disk.put(kModulePath, sameSize, {1'300'000'000, 5});
    }
  };
  const PatchOutcome outcome =
      patchModule({watching, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  EXPECT_EQ(outcome.result, PatchResult::kRefused);
  EXPECT_EQ(outcome.refusal, Refusal::kChanged);
  EXPECT_EQ(rewrite.module(), sameSize);
  // The time of the other writer's save is still there, so neither the module nor its time was put
  // back.
  EXPECT_EQ(rewrite.disk.status(kModulePath).lastWrite, (FileTime{1'300'000'000, 5}));
  // The backup was finished before the change was noticed and stays, while the temporary file of
  // the rewrite is gone.
  EXPECT_EQ(rewrite.disk.paths(),
            (std::vector<std::string>{kRefPath, kModulePath, kModulePath + ".bak"}));
}

TEST(RewriterDataFile, ChangedSinceItWasLoadedFailsThePatch) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  rewrite.reindex(rewrite.disk);
  // The name qs_other! has nine characters like qs_octavo, so the file keeps its size and every
  // entry its place. A check of lengths alone would let the wrong script into the module.
  rewrite.disk.put(kRefPath, referenceFile({{"m\\Text_Octavo_01.nif", "qs_other!", ""}}));
  const PatchOutcome outcome =
      patchModule({rewrite.disk, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  EXPECT_EQ(outcome.result, PatchResult::kPatchFailed);
  EXPECT_EQ(outcome.detail, "QSScripts.dat changed since it was loaded");
  EXPECT_EQ(rewrite.module(), headerRecord() + kNeedy);
  // The data file is compared during the rewrite, after the backup is in place, so the backup
  // remains.
  EXPECT_EQ(rewrite.disk.paths(),
            (std::vector<std::string>{kRefPath, kModulePath, kModulePath + ".bak"}));
}

TEST(RewriterDataFile, CutShortSinceItWasLoadedFailsThePatch) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  rewrite.reindex(rewrite.disk);
  // The leading block is 40 bytes long, and 39 leaves it one byte short. The rewrite copies this
  // block into the module's header and has to notice that it cannot be read in full.
  rewrite.disk.put(kRefPath, leadingBlock().substr(0, 39));
  const PatchOutcome outcome =
      patchModule({rewrite.disk, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  EXPECT_EQ(outcome.result, PatchResult::kPatchFailed);
  EXPECT_NE(outcome.detail.find("run past the end of QSScripts.dat"), std::string::npos)
      << outcome.detail;
  EXPECT_EQ(rewrite.module(), headerRecord() + kNeedy);
}

TEST(RewriterDataFile, MissingAtTheOpenPhaseSaysSoAndMakesNoBackup) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  rewrite.disk.put(kModulePath + ".bak", "the old backup");
  rewrite.reindex(rewrite.disk);
  // Removed after the reindex, so the tables are loaded and the plan is good, and the failure
  // comes from opening the file again for the patch.
  rewrite.disk.remove(kRefPath);
  const PatchOutcome outcome =
      patchModule({rewrite.disk, kModulePath, kRefPath, rewrite.lvref, rewrite.plan, rewrite.seen});
  EXPECT_EQ(outcome.result, PatchResult::kOpenFailed);
  EXPECT_EQ(outcome.detail, "could not open " + kRefPath + ": No such file or directory");
  EXPECT_EQ(rewrite.module(), headerRecord() + kNeedy);
  // All files are opened before the backup is begun, so a missing one does not cost the user the
  // older backup.
  EXPECT_EQ(rewrite.disk.bytes(kModulePath + ".bak"), "the old backup");
  EXPECT_EQ(rewrite.disk.paths().size(), 2u);  // the module and its old backup, nothing more
}

TEST(RewriterLayout, BookThatWouldOutgrowItsLengthFieldIsWrittenWithoutAScript) {
  Book big;
  // Leaves 100 bytes for the other subrecords of the book. The two assertions below check that
  // this puts the record within 18 bytes of the limit.
  big.text = std::string(static_cast<size_t>(kMaxRecordLength) - 100, 't');
  const std::string huge = bookRecord(big);
  // It fits, but not with the 18 bytes of its script.
  ASSERT_LE(huge.size() - 16, static_cast<size_t>(kMaxRecordLength));
  // The 16 bytes taken off are the record header, which the length field does not count. The 18
  // added are 8 of subrecord header, 9 of qs_octavo and its terminating zero.
  ASSERT_GT(huge.size() - 16 + 18, static_cast<size_t>(kMaxRecordLength));
  Rewrite rewrite(headerRecord() + huge + kNeedy, kEntries);
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  // The oversized book is passed over without failing the run, and kNeedy still gains its script.
  EXPECT_EQ(rewrite.plan.booksGaining, 1);
  // The header grows by the 40 bytes of the leading block, and the first book follows it directly.
  // The strings are compared inside EXPECT_TRUE so that a failure does not print the huge record.
  EXPECT_TRUE(rewrite.module().substr(headerRecord().size() + 40, huge.size()) == huge);
}

TEST(RewriterLayout, HeaderThatWouldOutgrowItsLengthFieldFailsThePlan) {
  // The HEDR subrecord takes its data plus 8 bytes, which makes a body of kMaxRecordLength - 12.
  // With the leading block of 40 bytes it would be 28 over the limit.
  const std::string header = record(
      "TES3", subrecord("HEDR", std::string(static_cast<size_t>(kMaxRecordLength) - 20, 'h')));
  Rewrite rewrite(header + kNeedy, kEntries);
  // The module is indexed step by step here, so that the planning can be called on its own and its
  // exception checked.
  rewrite.seen = snapshotOf(rewrite.disk, kModulePath);
  ReadStream stream = ReadStream::openFile(rewrite.disk, kModulePath);
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  Loadsource(stream, rewrite.index, lvdisplay, quiet);
  EXPECT_THROW(planPatch(rewrite.index, rewrite.lvref), PatchError);
  // The same plan made inside patchIndexed must not throw to the caller: the error becomes a
  // kPatchFailed outcome, before any backup is made.
  const PatchOutcome outcome = patchIndexed(
      {rewrite.disk, kModulePath, kRefPath, rewrite.index, rewrite.lvref, rewrite.seen},
      [] { return true; });
  EXPECT_EQ(outcome.result, PatchResult::kPatchFailed);
  EXPECT_FALSE(rewrite.disk.exists(kModulePath + ".bak"));
}

TEST(RewriterLayout, TemporaryFilesOfKilledRunsGoButNotThoseOfALiveOne) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  // A temporary name is the module's name, 16 lowercase hex digits, the kind and .tmp. The one in
  // notOurs differs by its capital digits alone, which is enough to keep it.
  const std::string leftover = "/data/Test.esp.0123456789abcdef.patch.tmp";
  const std::string leftoverBackup = "/data/Test.esp.fedcba9876543210.bak.tmp";
  const std::string otherLeftover = "/data/Other.esp.00000000000000aa.patch.tmp";
  const std::string live = "/data/Held.esp.00000000000000bb.patch.tmp";
  const std::string orphan = "/data/Gone.esp.00000000000000cc.bak.tmp";  // no module to hold
  const std::string notOurs = "/data/Test.esp.0123456789ABCDEF.patch.tmp";
  for (const std::string& path : {leftover, leftoverBackup, otherLeftover, live, orphan, notOurs}) {
    rewrite.disk.put(path, "left by a run");
  }
  rewrite.disk.put("/data/Other.esp", "a module");
  rewrite.disk.put("/data/Held.esp", "a module another run holds");
  // The hold lasts as long as this object, so it has to outlive the run below. It is what marks
  // the temporary file of Held.esp as belonging to a live run.
  const std::unique_ptr<InputFile> otherRun = rewrite.disk.openHeld("/data/Held.esp");
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  // Three files are gone: both leftovers of Test.esp and the one of Other.esp, which nobody holds.
  // The orphan stays because there is no module whose hold could show that its run has ended.
  EXPECT_EQ(rewrite.disk.paths(),
            (std::vector<std::string>{kRefPath, orphan, "/data/Held.esp", live, "/data/Other.esp",
                                      kModulePath, notOurs, kModulePath + ".bak"}));
}

TEST(RewriterRefuses, ModuleAnotherRunHolds) {
  Rewrite rewrite(headerRecord() + kNeedy, kEntries);
  // This time the hold is on the module to be patched, and it is kept until the end of the test.
  const std::unique_ptr<InputFile> otherRun = rewrite.disk.openHeld(kModulePath);
  const PatchOutcome outcome = rewrite.run();
  EXPECT_EQ(outcome.result, PatchResult::kRefused);
  EXPECT_EQ(outcome.refusal, Refusal::kBusy);
  EXPECT_EQ(refusalReason(outcome.refusal), "another program is patching it.");
  EXPECT_EQ(rewrite.module(), headerRecord() + kNeedy);
  // The hold is tried before the backup, so two runs cannot both write one.
  EXPECT_EQ(rewrite.disk.paths(), (std::vector<std::string>{kRefPath, kModulePath}));
}

}  // namespace
}  // namespace qs::test
