// Small modules and the exact bytes each must become, spelled out here with the module
// writer (whose record() counts the length of what it is given), not with the rewriter.

#include <gtest/gtest.h>

#include "rewrite_fixture.h"

namespace qs::test {
namespace {

// Takes 20 bytes: a four-byte tag, a four-byte length and 12 bytes of data. The last test of the
// file works out its offsets from this size.
const std::string kHedr = subrecord("HEDR", std::string(12, 'h'));
const std::string kHeader = record("TES3", kHedr);
// The block goes inside the TES3 record, so record() counts it in the length: 20 bytes of HEDR and
// 40 of block make 60, where kHeader has 20. Appended behind kHeader instead, the block would lie
// outside the record.
const std::string kPatchedHeader = record("TES3", kHedr + leadingBlock());

// Not a book, so its bytes must come out unchanged. The ID tells several of them apart where a
// case checks their order.
std::string misc(std::string_view id) {
  return record("MISC", subrecord("NAME", z(id)) + subrecord("FNAM", z("Thing")));
}

std::string nameOf(std::string_view id) {
  return subrecord("NAME", z(id));
}
std::string modl(std::string_view model) {
  return subrecord("MODL", z(model));
}
const std::string kFnam = subrecord("FNAM", z("A Book"));
const std::string kBkdt = subrecord("BKDT", std::string(20, '\1'));
// Carries no terminating zero, unlike the subrecords built with z().
const std::string kText = subrecord("TEXT", "Once upon a time.");
const std::string kItex = subrecord("ITEX", z("m\\tx_book.dds"));
// Only the 8-byte head, with a length of zero. scri("") would not do here: z() adds a terminating
// zero, which makes one byte of data.
const std::string kEmptyScri = subrecord("SCRI", "");
std::string scri(std::string_view script) {
  return subrecord("SCRI", z(script));
}

// Joins the subrecords in the order given and adds none of its own, so the argument list is the
// exact layout of the record. An expected book must therefore be listed in the order the rewriter
// writes, with the script already in its place.
std::string book(std::initializer_list<std::string> subrecords) {
  std::string body;
  for (const std::string& s : subrecords) body += s;
  return record("BOOK", body);
}

const std::string kOctavo = "m\\Text_Octavo_01.nif";

const std::string kMaster = subrecord("MAST", z("Morrowind.esm"));
// Belongs to the MAST before it. Cases with two masters repeat the pair, and the block has to go
// behind the DATA, not between the two.
const std::string kMasterData = subrecord("DATA", le32(79837557) + le32(0));
// What a saved game's header holds after its masters: game data and the screenshot.
const std::string kSaveTail = subrecord("GMDT", std::string(124, 'g')) +
                              subrecord("SCRD", std::string(20, 's')) +
                              subrecord("SCRS", std::string(4096, 'p'));

// One case: module and entries go in, and expected is the whole file that must come out, not only
// the record that changes. The order of the entries matters, because among those without an ID the
// first match wins.
struct Golden {
  const char* name;
  std::string module;
  std::vector<RefEntry> entries;
  std::string expected;
};

// GoogleTest finds this overload through the namespace of its argument and uses it to describe a
// parameter. Without it a message would show the struct as a dump of raw bytes.
void PrintTo(const Golden& golden, std::ostream* out) {
  *out << golden.name;
}

class RewriterGolden : public testing::TestWithParam<Golden> {};

// Each case has to end in kRewritten, so a module that is refused has no place in this table. The
// result is asserted first, because after a failed run a difference in the bytes would only hide
// the reason given in detail.
TEST_P(RewriterGolden, WritesTheExactBytes) {
  const Golden& golden = GetParam();
  Rewrite rewrite(golden.module, golden.entries);
  const PatchOutcome outcome = rewrite.run();
  ASSERT_EQ(outcome.result, PatchResult::kRewritten) << outcome.detail;
  EXPECT_EQ(rewrite.module(), golden.expected);
  // The backup must equal the input byte for byte, so it has to be taken before the patched file
  // replaces the module.
  EXPECT_EQ(rewrite.disk.bytes(kModulePath + ".bak"), golden.module);
}

const std::string kGains = book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, kText});
// The same book as kGains after the patch. SCRI stands between BKDT and TEXT, not at the end, and
// the record grows by 15 bytes: 8 of head, 6 letters and the terminating zero.
const std::string kGained =
    book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, scri("qs_oct"), kText});
// The empty last field means that the entry names no ID and fits any book with this model. Its
// letters differ in case from kOctavo, so a case that gains qs_oct through it also relies on a
// comparison that ignores the case of A to Z.
const std::vector<RefEntry> kOctavoForAll = {{"M\\TEXT_octavo_01.NIF", "qs_oct", ""}};

// A book that gains a script is written as NAME, MODL, FNAM, BKDT, SCRI, ITEX, TEXT; what has no
// place there follows in its old order. Where DELE stands second, it comes out behind the first
// TEXT, followed by "Page two." and the empty ITEX. Where three entries fit, b1 gets qs_b1 from
// the third, since a named entry beats those without an ID, and b2 gets qs_any, the first without
// one. The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RewriterGolden,
    testing::Values(
        Golden{"IdLessEntryMatchesModelAcrossCaseOfAtoZ", kHeader + kGains, kOctavoForAll,
               kPatchedHeader + kGained},
        Golden{"OwnScriptKeptAndUnmatchedBookUnchanged",
               kHeader + book({nameOf("own"), modl(kOctavo), kFnam, kBkdt, scri("mine"), kText}) +
                   book({nameOf("other"), modl("m\\scroll.nif"), kFnam, kBkdt, kText}) + kGains,
               kOctavoForAll,
               kPatchedHeader +
                   book({nameOf("own"), modl(kOctavo), kFnam, kBkdt, scri("mine"), kText}) +
                   book({nameOf("other"), modl("m\\scroll.nif"), kFnam, kBkdt, kText}) + kGained},
        // An SCRI without data is no script: the chosen one takes its place, and the empty
        // one, which the fixed order would make the book's last, is not written.
        Golden{"EmptyScriptBeforeTheEndIsReplaced",
               kHeader + book({nameOf("b1"), modl(kOctavo), kFnam, kEmptyScri, kBkdt}) +
                   book({nameOf("b2"), modl(kOctavo), kFnam, kBkdt}),
               kOctavoForAll,
               kPatchedHeader + book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, scri("qs_oct")}) +
                   book({nameOf("b2"), modl(kOctavo), kFnam, kBkdt, scri("qs_oct")})},
        Golden{"BooksComeFirstOtherRecordsKeepTheirOrder",
               kHeader + misc("a") + kGains + misc("b") +
                   book({nameOf("b2"), modl("x.nif"), kFnam, kBkdt}) + misc("c"),
               kOctavoForAll,
               kPatchedHeader + kGained + book({nameOf("b2"), modl("x.nif"), kFnam, kBkdt}) +
                   misc("a") + misc("b") + misc("c")},
        Golden{"SubrecordsTakeTheFixedOrder",
               kHeader + book({kItex, kText, kBkdt, nameOf("b1"), kFnam, modl(kOctavo)}),
               kOctavoForAll,
               kPatchedHeader +
                   book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, scri("qs_oct"), kItex, kText})},
        Golden{"NamedEntryMatchesItsIdOnly",
               kHeader + kGains + book({nameOf("b2"), modl(kOctavo), kFnam, kBkdt, kText}),
               {{kOctavo, "qs_b1", "B1"}},
               kPatchedHeader +
                   book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, scri("qs_b1"), kText}) +
                   book({nameOf("b2"), modl(kOctavo), kFnam, kBkdt, kText})},
        Golden{
            "LettersOutsideAtoZCompareExactly",
            kHeader + book({nameOf("e"), modl("m\\\xE9tude.nif"), kFnam, kBkdt}) + kGains,
            {{"m\\\xC9tude.nif", "qs_etude", ""}, kOctavoForAll[0]},
            kPatchedHeader + book({nameOf("e"), modl("m\\\xE9tude.nif"), kFnam, kBkdt}) + kGained},
        Golden{"NamedEntryWinsOverIdLessOneWhereverItStands",
               kHeader + kGains + book({nameOf("b2"), modl(kOctavo), kFnam, kBkdt}),
               {{kOctavo, "qs_any", ""}, {kOctavo, "qs_second_any", ""}, {kOctavo, "qs_b1", "b1"}},
               kPatchedHeader +
                   book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, scri("qs_b1"), kText}) +
                   book({nameOf("b2"), modl(kOctavo), kFnam, kBkdt, scri("qs_any")})},
        Golden{
            "EverySubrecordIsCarriedAfterTheEight",
            kHeader + book({nameOf("b1"), subrecord("DELE", le32(0)), modl(kOctavo), kFnam, kBkdt,
                            kText, subrecord("TEXT", "Page two."), subrecord("ITEX", "")}),
            kOctavoForAll,
            kPatchedHeader + book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, scri("qs_oct"), kText,
                                   subrecord("DELE", le32(0)), subrecord("TEXT", "Page two."),
                                   subrecord("ITEX", "")})},
        Golden{"LastEmptyScriptIsDroppedForTheAddedOne",
               kHeader +
                   book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt, kText, subrecord("SCRI", "")}),
               kOctavoForAll, kPatchedHeader + kGained},
        Golden{"BookThatDoesNotTileIsWrittenAsItStands",
               // TEXT claims two bytes more than its record holds.
               kHeader + kGains +
                   record("BOOK", nameOf("b9") + modl(kOctavo) + subrecord("TEXT", "ab", 4)) +
                   misc("after"),
               kOctavoForAll,
               kPatchedHeader + kGained +
                   record("BOOK", nameOf("b9") + modl(kOctavo) + subrecord("TEXT", "ab", 4)) +
                   misc("after")},
        Golden{"PatchedHeaderGetsNoSecondBlock", kPatchedHeader + kGained + kGains, kOctavoForAll,
               kPatchedHeader + kGained + kGained},
        Golden{"OnlyTheHeaderIsNotABook", kHeader + kGains + kGains, kOctavoForAll,
               kPatchedHeader + kGained + kGained},
        // A plugin's header ends with its masters: the block follows them, as at the end.
        Golden{"PluginHeaderGetsTheBlockAfterItsMasters",
               record("TES3", kHedr + kMaster + kMasterData) + kGains, kOctavoForAll,
               record("TES3", kHedr + kMaster + kMasterData + leadingBlock()) + kGained},
        // A saved game's header goes on after its masters; readers take no master after them.
        Golden{"SavedGameHeaderGetsTheBlockRightAfterItsLastMaster",
               record("TES3", kHedr + kMaster + kMasterData + kMaster + kMasterData + kSaveTail) +
                   kGains,
               kOctavoForAll,
               record("TES3", kHedr + kMaster + kMasterData + kMaster + kMasterData +
                                  leadingBlock() + kSaveTail) +
                   kGained},
        Golden{
            "MasterTagsCompareWithoutCase",
            record("TES3", kHedr + subrecord("mast", z("Morrowind.esm")) +
                               subrecord("Data", le32(1) + le32(0)) + kSaveTail) +
                kGains,
            kOctavoForAll,
            record("TES3", kHedr + subrecord("mast", z("Morrowind.esm")) +
                               subrecord("Data", le32(1) + le32(0)) + leadingBlock() + kSaveTail) +
                kGained},
        Golden{"HeaderWithoutMastersGetsTheBlockAfterHedr",
               record("TES3", kHedr + kSaveTail) + kGains, kOctavoForAll,
               record("TES3", kHedr + leadingBlock() + kSaveTail) + kGained},
        // A DATA that follows no MAST is no master's.
        Golden{"HeaderWithoutHedrOrMastersGetsTheBlockAtItsEnd",
               record("TES3", kSaveTail + kMasterData) + kGains, kOctavoForAll,
               record("TES3", kSaveTail + kMasterData + leadingBlock()) + kGained},
        Golden{"SavedGameHeaderThatNamesTheMasterAnywhereGetsNoSecondBlock",
               record("TES3",
                      kHedr + subrecord("MAST", z("QUILLSPIN_1.ESM")) + kMasterData + kSaveTail) +
                   kGains,
               kOctavoForAll,
               record("TES3",
                      kHedr + subrecord("MAST", z("QUILLSPIN_1.ESM")) + kMasterData + kSaveTail) +
                   kGained}),
    [](const testing::TestParamInfo<Golden>& tested) { return std::string(tested.param.name); });

// TEST uses RewriterGolden as a suite name only, not as a fixture. The table's tests run under
// Layouts/RewriterGolden, so the two kinds do not clash.
TEST(RewriterGolden, EntryWithoutAScriptIsPassedOver) {
  // Built by hand: the module writer always gives SCRI a terminating zero.
  const std::string reference = leadingBlock() + modl(kOctavo) + subrecord("SCRI", "") +
                                subrecord("NAME", "") + modl(kOctavo) + scri("qs_second") +
                                subrecord("NAME", "");
  // A string as second argument is taken as the data file's bytes as they stand; the other tests
  // pass entries.
  Rewrite rewrite(kHeader + kGains, reference);
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  // The first entry fits the book's model, but its SCRI has length zero. The search must go on to
  // the second entry, not stop without a script or write an empty one.
  EXPECT_EQ(rewrite.module(), kPatchedHeader + book({nameOf("b1"), modl(kOctavo), kFnam, kBkdt,
                                                     scri("qs_second"), kText}));
}

TEST(RewriterGolden, HeaderLengthCountsTheBlockInFourLittleEndianBytes) {
  Rewrite rewrite(kHeader + kGains, kOctavoForAll);
  ASSERT_EQ(rewrite.run().result, PatchResult::kRewritten);
  const std::string out = rewrite.module();
  // Bytes 4 to 7 hold the length of TES3, which leaves out the 16-byte record head: 20 + 40 = 60,
  // stored as 3C 00 00 00.
  EXPECT_EQ(out.substr(4, 4), le32(static_cast<uint32_t>(kHedr.size() + 40)));
  // The block starts at 16 + 20 = 36, right behind HEDR, as this header has no masters and nothing
  // else after HEDR.
  EXPECT_EQ(out.substr(16 + kHedr.size(), 40), leadingBlock());
}

}  // namespace
}  // namespace qs::test
