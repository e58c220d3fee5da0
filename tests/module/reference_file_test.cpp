// Loaddat on data files built in code, and on the QSScripts.dat that the build writes.
#include "module/reference_file.h"

#include <gtest/gtest.h>

#include "platform/ansi_order.h"
#include "platform/file_system.h"
#include "reference_table.h"
#include "support/memory_file_system.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::subrecord;
using test::z;

// Counts the Antifreeze calls a walk makes, so the tests can hold Loaddat to one call per row: the
// cases below expect 0 calls with no rows, 1 with one row and 2 with two.
class AntifreezeCount : public WalkObserver {
 public:
  void Antifreeze() override { ++calls; }
  int calls = 0;
};

// Runs Loaddat on bytes held in memory as soon as it is built, so a test only has to look at the
// rows and the call count. The call sits in the constructor's body because lvref and observer are
// declared after stream and are ready only once all the members are initialised. The stream stays
// a member so that a test can close it and still look at the rows.
struct Load {
  explicit Load(std::string bytes) : stream(ReadStream::fromBytes(std::move(bytes))) {
    Loaddat(stream, lvref, observer);
  }
  ReadStream stream;
  RefTable lvref;
  AntifreezeCount observer;
};

// What a SubrecordCell should hold. The offset counts from the start of the file and the size
// includes the 8 bytes of tag and length, so "m" at the first place is {"m", 40, 9}. A place whose
// subrecord is not taken is {"", 0, 0}: its offset and size are blank too, not just its data.
struct Cell {
  std::string data;
  int64_t offset;
  int64_t size;
};
void expectCell(const SubrecordCell& cell, const Cell& expected, const std::string& what) {
  EXPECT_EQ(cell.data, expected.data) << what;
  EXPECT_EQ(cell.offset, expected.offset) << what;
  EXPECT_EQ(cell.size, expected.size) << what;
}

TEST(Loaddat, FilesOfFortyBytesOrLessGiveNoRows) {
  // Covers an empty file, 40 bytes of no meaning, the leading block alone and the block one byte
  // short. Exactly 40 bytes still leaves no room for an entry, so the observer is not called
  // either.
  for (const std::string& bytes : {std::string(), std::string(40, 'x'), test::leadingBlock(),
                                   test::leadingBlock().substr(0, 39)}) {
    Load load(bytes);
    EXPECT_TRUE(load.lvref.rows.empty());
    EXPECT_EQ(load.observer.calls, 0);
  }
}

TEST(Loaddat, TheLeadingBlockNeverMakesARowWhateverItHolds) {
  // Forty bytes that look like an entry, then one real entry.
  std::string lookalike = subrecord("MODL", "fake") + subrecord("SCRI", "fake") +
                          subrecord("NAME", "") + std::string(8, '\0');
  // 12 + 12 + 8 + 8 bytes. With another length the real entry would not start at offset 40, and
  // the test would no longer show that the block is passed over by its size, whatever its tags
  // say.
  ASSERT_EQ(lookalike.size(), 40u);
  Load load(lookalike + subrecord("MODL", "real") + subrecord("SCRI", "s") + subrecord("NAME", ""));
  ASSERT_EQ(load.lvref.rows.size(), 1u);
  EXPECT_EQ(load.lvref.rows[0].modl.data, "real");
}

// Each offset follows from the sizes before it: a 27-byte MODL at 40 puts SCRI at 67, and its 16
// bytes put NAME at 83. A subrecord that is not taken still fills its place, so a 9-byte NAME at
// 67 leaves the next one at 76. Tags are compared with their own place alone: in the last case
// MODL and SCRI both occur, one place too late, and neither is taken. Even then a row is made,
// with three blank cells.
TEST(Loaddat, EachPlaceTakesTheOneSubrecordThereWhenItsTagFitsAndItHoldsData) {
  struct Case {
    const char* what;
    std::string entry;  // at offset 40
    Cell modl, scri, name;
    // True when the NAME cell ends up blank, whether NAME was there without data or another tag
    // stood in its place.
    bool everyId;
  };
  const std::string modl = subrecord("MODL", z("m\\Text_Note_01.nif"));  // 8 + 19
  const std::string scri = subrecord("SCRI", z("QS_Note"));              // 8 + 8
  const Case cases[] = {
      {"an ID-less entry",
       modl + scri + subrecord("NAME", ""),
       {z("m\\Text_Note_01.nif"), 40, 27},
       {z("QS_Note"), 67, 16},
       {"", 0, 0},
       true},
      {"an entry for one ID",
       modl + scri + subrecord("NAME", z("bk_one")),
       {z("m\\Text_Note_01.nif"), 40, 27},
       {z("QS_Note"), 67, 16},
       {z("bk_one"), 83, 15},
       false},
      {"tags in lower case",
       subrecord("modl", "m") + subrecord("scri", "s") + subrecord("name", "n"),
       {"m", 40, 9},
       {"s", 49, 9},
       {"n", 58, 9},
       false},
      {"NAME in the SCRI place: SCRI not taken, the third is still the NAME place",
       modl + subrecord("NAME", "x") + subrecord("NAME", "id"),
       {z("m\\Text_Note_01.nif"), 40, 27},
       {"", 0, 0},
       {"id", 76, 10},
       false},
      {"a MODL without data",
       subrecord("MODL", "") + scri + subrecord("NAME", ""),
       {"", 0, 0},
       {z("QS_Note"), 48, 16},
       {"", 0, 0},
       true},
      {"a wrong tag with data at every place",
       subrecord("XXXX", "abc") + subrecord("MODL", "d") + subrecord("SCRI", "e"),
       {"", 0, 0},
       {"", 0, 0},
       {"", 0, 0},
       true},
  };
  for (const Case& c : cases) {
    Load load(test::leadingBlock() + c.entry);
    ASSERT_EQ(load.lvref.rows.size(), 1u) << c.what;
    const RefRow& row = load.lvref.rows[0];
    expectCell(row.modl, c.modl, c.what);
    expectCell(row.scri, c.scri, c.what);
    expectCell(row.name, c.name, c.what);
    EXPECT_EQ(row.appliesToEveryId(), c.everyId) << c.what;
    EXPECT_EQ(load.observer.calls, 1) << c.what;
  }
}

// The MODL takes 8 + 3 = 11 bytes in spite of its fourth length byte, so an entry is 11 + 9 + 8 =
// 28 bytes. The second one starts at 68 and its SCRI at 79. Were the fourth byte counted, the
// first step would run far past the end of the file.
TEST(Loaddat, PlacesFollowFromTheLengthsAlone) {
  // A length with a non-zero fourth byte steps by its low three bytes.
  const std::string entry =
      subrecord("MODL", "abc", 3 | 0x55000000u) + subrecord("SCRI", "s") + subrecord("NAME", "");
  Load load(test::leadingBlock() + entry + entry);
  ASSERT_EQ(load.lvref.rows.size(), 2u);
  EXPECT_EQ(load.lvref.rows[1].modl.offset, 40 + static_cast<int64_t>(entry.size()));
  EXPECT_EQ(load.lvref.rows[1].scri.offset, 40 + static_cast<int64_t>(entry.size()) + 11);
}

TEST(Loaddat, AnEntryCutShortIsDropped) {
  const std::string first =
      subrecord("MODL", "m1") + subrecord("SCRI", "s1") + subrecord("NAME", "");
  const std::string second =
      subrecord("MODL", "m2") + subrecord("SCRI", "s2") + subrecord("NAME", "n2");
  const std::string whole = test::leadingBlock() + first + second;
  // The first entry is 28 bytes and the second 30, so the cuts run from 68, where the file ends
  // neatly after one entry, to 98, where both are whole. Every cut between them leaves part of the
  // second entry, which must give neither a row nor an Antifreeze call and must not disturb the
  // row before it.
  for (size_t cut = 40 + first.size(); cut <= whole.size(); ++cut) {
    Load load(whole.substr(0, cut));
    const size_t rows = cut == whole.size() ? 2 : 1;
    ASSERT_EQ(load.lvref.rows.size(), rows) << cut;
    EXPECT_EQ(load.lvref.rows[0].scri.data, "s1") << cut;
    EXPECT_EQ(load.observer.calls, static_cast<int>(rows)) << cut;
  }
}

// The SCRI data carries the arrival number that the equal MODL keys lack, so a1 before a2 and b1
// before b2 shows that the sort is stable.
TEST(Loaddat, RowsAreSortedByModelAndEqualModelsKeepTheFileOrder) {
  std::string bytes = test::leadingBlock();
  for (const char* entry : {"b1", "a1", "b2", "a2", "c1"}) {
    const std::string key(1, entry[0]);
    bytes += subrecord("MODL", key) + subrecord("SCRI", entry) + subrecord("NAME", "");
  }
  Load load(bytes);
  std::vector<std::string> order;
  for (const RefRow& row : load.lvref.rows) order.emplace_back(row.scri.data);
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "b1", "b2", "c1"}));
}

// The cells must stay readable after close(), so a RefTable may be kept longer than the stream it
// was loaded from.
TEST(Loaddat, TheRowsOutliveTheStream) {
  Load load(test::referenceFile({{"m\\Text_Folio_01.nif", "QS_Folio", ""}}));
  load.stream.close();
  ASSERT_EQ(load.lvref.rows.size(), 1u);
  EXPECT_EQ(load.lvref.rows[0].scri.data, z("QS_Folio"));
}

// Checks the built file against the text table it comes from, so a mistake in either the writing
// or the loading shows up as a difference.
TEST(ShippedReferenceFile, LoadsAsTheReadableTableSaysWithItsLeadingBlock) {
  const data::ReferenceTable table = data::parseReferenceTable(test::readFile(QS_REFERENCE_TABLE));
  ReadStream stream = ReadStream::openFile(systemFileSystem(), QS_REFERENCE_FILE);
  RefTable lvref;
  WalkObserver quiet;
  Loaddat(stream, lvref, quiet);

  const std::string_view bytes = stream.bytes();
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(bytes.substr(0, 40),
            subrecord("MAST", z(table.master)) + subrecord("DATA", std::string(8, '\0')));

  // The rows are the table's entries, sorted by model, equal models in table order.
  std::vector<data::Entry> expected = table.entries;
  // Compares the models with their closing zero byte, as the MODL cells hold them. The sort has to
  // be stable, or entries that share a model could come out in another order than Loaddat's rows.
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return ansiCompare(z(a.model), z(b.model)) < 0;
  });
  ASSERT_EQ(lvref.rows.size(), expected.size());
  // Keeps the loop below from passing on a table that is nearly empty.
  ASSERT_GT(expected.size(), 20u);
  for (size_t i = 0; i < expected.size(); ++i) {
    const RefRow& row = lvref.rows[i];
    const data::Entry& entry = expected[i];
    EXPECT_EQ(row.modl.data, z(entry.model)) << i;
    EXPECT_EQ(row.scri.data, z(entry.script)) << i;
    // An entry without a book ID has a NAME with no data at all, not one that holds just the
    // closing zero byte; that is what makes the row apply to every ID.
    EXPECT_EQ(row.name.data, entry.bookId.empty() ? "" : z(entry.bookId)) << i;
    EXPECT_EQ(row.appliesToEveryId(), entry.bookId.empty()) << i;
    // What the rewriter copies: the whole SCRI subrecord at its offset.
    EXPECT_EQ(
        bytes.substr(static_cast<size_t>(row.scri.offset), static_cast<size_t>(row.scri.size)),
        subrecord("SCRI", z(entry.script)))
        << i;
  }
}

TEST(ReferenceTableSource, RefusesTablesThatWouldMakeABrokenFile) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no master line", "m\\a.nif\tQS_a\n"},
      {"an empty script", "master\tQuillspin_1.esm\nm\\a.nif\t\n"},
      {"four columns", "master\tQuillspin_1.esm\nm\\a.nif\tQS_a\tid\textra\n"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(data::parseReferenceTable(c.text), std::runtime_error) << c.what;
  }
  // The leading block must stay 40 bytes.
  const data::ReferenceTable shortMaster = data::parseReferenceTable("master\tQS.esm\n");
  EXPECT_THROW(data::buildReferenceFile(shortMaster), std::runtime_error);
  // Comment lines, blank lines and CRLF line ends are accepted. The ID must come out as "bk",
  // without the carriage return.
  const data::ReferenceTable ok = data::parseReferenceTable(
      "# comment\r\nmaster\tQuillspin_1.esm\r\n\r\nm\\a.nif\tQS_a\tbk\r\n");
  ASSERT_EQ(ok.entries.size(), 1u);
  EXPECT_EQ(ok.entries[0].bookId, "bk");
  // The leading block, then MODL with 8 + 8 bytes, SCRI with 8 + 5 and NAME with 8 + 3, each text
  // counted with its closing zero byte.
  EXPECT_EQ(data::buildReferenceFile(ok).size(), 40u + 16 + 13 + 11);
}

// The folder is passed in with its closing separator. The installed place is found from the folder
// above it, so /opt/qs/bin/ leads to /opt/qs/share/qspatcher/. When neither file exists a path
// still comes back, for the later failure to open it to name.
TEST(ReferenceFilePath, BesideTheProgramFirstThenTheInstalledShareFolder) {
  struct Case {
    const char* what;
    bool beside;
    bool installed;
    const char* expected;
  };
#ifdef _WIN32
  const char* folder = "C:\\Games\\QS\\bin\\";
  const char* besidePath = "C:\\Games\\QS\\bin\\QSScripts.dat";
  const char* installedPath = "C:\\Games\\QS\\share\\qspatcher\\QSScripts.dat";
  const char* whenInstalledOnly = besidePath;  // a Windows program keeps its data beside it
#else
  const char* folder = "/opt/qs/bin/";
  const char* besidePath = "/opt/qs/bin/QSScripts.dat";
  const char* installedPath = "/opt/qs/share/qspatcher/QSScripts.dat";
  const char* whenInstalledOnly = installedPath;
#endif
  const Case cases[] = {
      {"both", true, true, besidePath},
      {"beside only", true, false, besidePath},
      {"installed only", false, true, whenInstalledOnly},
      {"neither: the error names the first place", false, false, besidePath},
  };
  for (const Case& c : cases) {
    test::MemoryFileSystem files;
    if (c.beside) files.put(besidePath, "b");
    if (c.installed) files.put(installedPath, "i");
    EXPECT_EQ(referenceFilePathIn(files, folder), c.expected) << c.what;
  }
  // A program at the root has no folder above it to look in.
  test::MemoryFileSystem files;
  // The file is there, yet the answer must be the place beside the program: going up from "/" must
  // not lead back to "/" and find it.
  files.put("/share/qspatcher/QSScripts.dat", "i");
  EXPECT_EQ(referenceFilePathIn(files, "/"), "/QSScripts.dat");
}

}  // namespace
}  // namespace qs
