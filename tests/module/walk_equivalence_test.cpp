// The fast Loadsource against the plain walk on many odd modules: every cell, every
// row's length, the failure, the display list and the progress positions must agree,
// whether Loadsource walks the records in turn or shares them out in chunks, and keeping
// the books alone as well.
#include <gtest/gtest.h>

#include <set>

#include "module/module_index.h"
#include "support/module_writer.h"
#include "support/random_module.h"
#include "support/reference_walk.h"

namespace qs {
namespace {

using test::WalkText;

class PositionLog : public WalkObserver {
 public:
  void setProgressPosition(int64_t position) override {
    if (position != 0) positions.push_back(position);
  }
  std::vector<int64_t> positions;
};

struct BothWalks {
  WalkText plain;
  WalkText fast;
  bool fastClosedTheStream = false;
  WalkText booksOnly;  // the fast walk keeping lvdata alone
  int64_t fastEnd = 0;
  int64_t booksOnlyEnd = 0;
};

BothWalks walkBoth(const std::string& bytes, const WalkSplit& split) {
  BothWalks both;
  ReadStream plainStream = ReadStream::fromBytes(bytes);
  both.plain = test::referenceWalk(plainStream);

  ReadStream fastStream = ReadStream::fromBytes(bytes);
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  PositionLog log;
  Loadsource(fastStream, index, lvdisplay, log, split);
  both.fast = test::walkText(index, lvdisplay);
  both.fast.positions = log.positions;
  both.fastClosedTheStream = !fastStream.isOpen();
  both.fastEnd = index.walkEnd;

  // Into the same index and list, as qspatch walks one module after another: what the
  // walk before left must go, and the choice must outlast the walk's clearing.
  index.booksOnly = true;
  ReadStream booksStream = ReadStream::fromBytes(bytes);
  PositionLog booksLog;
  Loadsource(booksStream, index, lvdisplay, booksLog, split);
  both.booksOnly = test::walkText(index, lvdisplay);
  both.booksOnly.positions = booksLog.positions;
  both.booksOnlyEnd = index.walkEnd;
  return both;
}

BothWalks expectSameWalk(const std::string& bytes, const std::string& label,
                         const WalkSplit& split) {
  const BothWalks both = walkBoth(bytes, split);
  EXPECT_EQ(both.fast.lvsource, both.plain.lvsource) << label << test::describeModule(bytes);
  EXPECT_EQ(both.fast.lvdata, both.plain.lvdata) << label << test::describeModule(bytes);
  EXPECT_EQ(both.fast.lvdisplay, both.plain.lvdisplay) << label << test::describeModule(bytes);
  EXPECT_EQ(both.fast.positions, both.plain.positions) << label << test::describeModule(bytes);
  EXPECT_EQ(both.fast.failed, both.plain.failed) << label << test::describeModule(bytes);
  EXPECT_EQ(both.fastClosedTheStream, both.plain.failed) << label;
  EXPECT_EQ(both.booksOnly.lvdata, both.plain.lvdata) << label << test::describeModule(bytes);
  EXPECT_EQ(both.booksOnly.positions, both.plain.positions) << label;
  EXPECT_EQ(both.booksOnly.failed, both.plain.failed) << label;
  EXPECT_EQ(both.booksOnlyEnd, both.fastEnd) << label;
  EXPECT_TRUE(both.booksOnly.lvsource.empty()) << label;
  EXPECT_TRUE(both.booksOnly.lvdisplay.empty()) << label;
  return both;
}

struct Sharing {
  const char* name;
  WalkSplit split;
};

void PrintTo(const Sharing& sharing, std::ostream* out) {
  *out << sharing.name;
}

// Small modules are walked in turn unless told otherwise. Small pieces make the rows be
// filled from guesses, most of them wrong, and put record boundaries between threads; a
// piece of 16 bytes holds at most one record's start.
const Sharing kSharings[] = {
    {"InTurn", {}},
    {"PiecesOf16Bytes", {0, 16}},
    {"PiecesOf64Bytes", {0, 64}},
    {"PiecesOf500Bytes", {0, 500}},
};

class WalkEquivalence : public testing::TestWithParam<Sharing> {
 protected:
  BothWalks expectSameWalk(const std::string& bytes, const std::string& label) {
    return qs::expectSameWalk(bytes, label, GetParam().split);
  }
};

INSTANTIATE_TEST_SUITE_P(Sharings, WalkEquivalence, testing::ValuesIn(kSharings),
                         [](const testing::TestParamInfo<Sharing>& tested) {
                           return std::string(tested.param.name);
                         });

TEST_P(WalkEquivalence, AgreesOnRandomModules) {
  int failedWalks = 0;
  int bookRows = 0;
  std::set<size_t> shortBookRows;  // how far into a book row the failures came
  for (uint32_t seed = 1; seed <= 20000; ++seed) {
    test::RandomModule maker(seed);
    const std::string bytes = maker.module();
    const BothWalks both = expectSameWalk(bytes, "seed " + std::to_string(seed) + "\n");
    if (HasFailure()) return;
    failedWalks += both.plain.failed ? 1 : 0;
    bookRows += static_cast<int>(both.plain.lvdata.size());
    for (const auto& row : both.plain.lvdata) {
      if (row.size() < 31) shortBookRows.insert(row.size());
    }
  }
  // The generator must reach both ends of the walk, or the comparison proves little.
  EXPECT_GT(failedWalks, 2000);
  EXPECT_LT(failedWalks, 18000);
  EXPECT_GT(bookRows, 10000);
  EXPECT_EQ(shortBookRows.size(), 9u);  // 3, 6, ..., 24 and 30 cells
}

TEST_P(WalkEquivalence, AgreesOnEveryCutOfAWellFormedModule) {
  test::Book scripted;
  scripted.script = "QS_Text_Octavo_01";
  std::string bytes = test::headerRecord() + test::bookRecord(test::Book{}) +
                      test::record("SCPT", test::subrecord("SCHD", std::string(52, 's')) +
                                               test::subrecord("SCTX", "begin x end")) +
                      test::bookRecord(scripted) +
                      test::record("MISC", test::subrecord("NAME", test::z("misc")) +
                                               test::subrecord("FNAM", test::z("Thing")));
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    expectSameWalk(bytes.substr(0, cut), "cut at " + std::to_string(cut) + "\n");
    if (HasFailure()) return;
  }
}

TEST_P(WalkEquivalence, AgreesOnEveryLengthOfTheLastSubrecord) {
  // The last subrecord's length moves its end across the book bound, the record's end
  // and the file's end, with and without the ninth byte of BKDT in the file; after an SCRI
  // without data too, whose search stops at a subrecord past the record or the file.
  for (const bool emptyScript : {false, true}) {
    for (const char* tag : {"BKDT", "ENAM", "TEXT", "XXXX", "SCRI"}) {
      for (uint32_t length = 0; length < 40; ++length) {
        for (const uint32_t fourth : {0u, 0x7F000000u}) {
          const std::string body = test::subrecord("NAME", test::z("id")) +
                                   (emptyScript ? test::subrecord("SCRI", "") : std::string()) +
                                   test::subrecord(tag, std::string(12, 'd'), length | fourth);
          for (const uint32_t recordLength :
               {static_cast<uint32_t>(body.size()), 8u, 16u, 30u, 38u}) {
            for (const bool recordAfter : {false, true}) {
              expectSameWalk(test::headerRecord() + test::record("BOOK", body, recordLength) +
                                 (recordAfter ? test::headerRecord() : std::string()),
                             std::string(emptyScript ? "empty SCRI, " : "") + tag + " length " +
                                 std::to_string(length) + " record " +
                                 std::to_string(recordLength) + "\n");
              if (HasFailure()) return;
            }
          }
        }
      }
    }
  }
}

TEST_P(WalkEquivalence, AgreesWhereTheLongestSubrecordDataReachesTheFileEnd) {
  // A record of the record table whose last subrecord below its bound gives the largest
  // length a length field holds, and behind it as many bytes as that data needs, give or
  // take a few: its row is whole or the walk ends at it, by one byte, far from the start.
  constexpr int64_t kLongest = 0xFFFFFF;
  const std::string front =
      test::headerRecord() + test::bookRecord(test::Book{}) +
      test::record("MISC", test::subrecord("NAME", test::z("misc")) + "XXXX" +
                               std::string("\xFF\xFF\xFF\x00", 4) + std::string(9, 'p'));
  // The subrecord that reads the longest data starts one byte below the record's bound.
  const auto longestAt = static_cast<int64_t>(front.size()) - 9 - 8;
  for (int64_t beyond = -3; beyond <= 3; ++beyond) {
    const int64_t fileSize = longestAt + 8 + kLongest + beyond;
    const auto filler = static_cast<size_t>(fileSize - static_cast<int64_t>(front.size()) - 24);
    const std::string bytes =
        front + test::record("LAND", test::subrecord("VHGT", std::string(filler, '\0')));
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), fileSize);
    const BothWalks both = expectSameWalk(bytes, "data ends " + std::to_string(beyond) + "\n");
    EXPECT_EQ(both.plain.failed, beyond < 0) << beyond;
    if (HasFailure()) return;
  }
}

TEST_P(WalkEquivalence, AgreesOnLongModules) {
  // Long enough for the helpers to take chunks while the calling thread appends rows.
  test::RandomModuleShape shape;
  shape.maxRecords = 1500;
  shape.lyingPercent = 0;  // honest lengths keep the walk going to the end or to a cut
  size_t records = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    test::RandomModule maker(seed, shape);
    const BothWalks both = expectSameWalk(maker.module(), "seed " + std::to_string(seed) + "\n");
    if (HasFailure()) return;
    records += both.plain.positions.size();
  }
  EXPECT_GT(records, 5000u);
}

TEST(OnePassWalk, AGuessThatStopsAtAFailingRecordInsideATextCostsNothing) {
  // A book's text holds what looks like records, the first of which would end a walk (its
  // NAME runs past the file); true records follow the book in the same piece, so the piece
  // that guessed the fakes stops there and the calling thread reads on past them itself.
  std::string fakes = test::record("MISC", test::subrecord("NAME", "ab", 0xFFFFFF));
  for (int i = 0; i < 4; ++i) fakes += test::record("FAKE", "");
  test::Book book;
  book.text = "before " + fakes + "after";
  const std::string bytes = test::headerRecord() + test::bookRecord(book) +
                            test::record("MISC", test::subrecord("NAME", test::z("misc"))) +
                            test::bookRecord(test::Book{}) +
                            test::record("NPC_", test::subrecord("NAME", test::z("npc")));
  const size_t fakeAt = bytes.find("MISC");
  ASSERT_NE(fakeAt, std::string::npos);
  // Pieces that begin on the fakes, just before them and inside them.
  for (size_t pieceBytes = fakeAt - 8; pieceBytes <= fakeAt + 1; ++pieceBytes) {
    const BothWalks both = qs::expectSameWalk(
        bytes, "pieces of " + std::to_string(pieceBytes) + "\n", WalkSplit{0, pieceBytes});
    EXPECT_FALSE(both.plain.failed);
    EXPECT_EQ(both.plain.lvdata.size(), 2u);
  }
}

}  // namespace
}  // namespace qs
