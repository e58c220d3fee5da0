// Loadsource on modules built byte by byte: which rows and cells each layout gives,
// where a failed walk stops, and what it tells the window while it runs.
#include "module/module_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "module/record_access.h"
#include "support/module_writer.h"
#include "support/reference_walk.h"

namespace qs {
namespace {

using test::bookRecord;
using test::record;
using test::subrecord;
using test::z;
using Rows = test::TextRows;

// Puts each call into one list as text, so a test can compare the order across different calls as
// well as their values. A separate list for each kind of call would lose that order.
class RecordingObserver : public WalkObserver {
 public:
  void setProgressMax(int64_t max) override { events.push_back("max " + std::to_string(max)); }
  void setProgressPosition(int64_t position) override {
    events.push_back("position " + std::to_string(position));
  }
  void disableButtons() override { events.push_back("disable"); }
  void Antifreeze() override { events.push_back("antifreeze"); }
  std::vector<std::string> events;
};

// Runs a whole walk in its constructor and keeps everything the walk touched. Members are built in
// declaration order, so the stream, index, list and observer all exist before Loadsource is called
// in the body.
struct Walk {
  explicit Walk(std::string bytes, const WalkSplit& split = {})
      : stream(ReadStream::fromBytes(std::move(bytes))) {
    Loadsource(stream, index, lvdisplay, observer, split);
    // Taken only after Loadsource returns, so text holds the final rows, including whatever a
    // failed walk left behind.
    text = test::walkText(index, lvdisplay);
  }
  ReadStream stream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  RecordingObserver observer;
  test::WalkText text;
};

std::string num(size_t n) {
  return std::to_string(n);
}

TEST(Loadsource, EmptyModuleGivesEmptyTablesWithoutFailure) {
  Walk walk("");
  EXPECT_TRUE(walk.text.lvsource.empty());
  EXPECT_TRUE(walk.text.lvdata.empty());
  EXPECT_TRUE(walk.text.lvdisplay.empty());
  EXPECT_FALSE(walk.index.walkFailed);
  // A walk that reaches the end leaves the stream open; a failed one closes it, which
  // AFailedWalkKeepsWhatItFilled checks.
  EXPECT_TRUE(walk.stream.isOpen());
  // With no record to read, the events stop at the starting position. The antifreeze call comes
  // once per record, so none is expected here.
  EXPECT_EQ(walk.observer.events, (std::vector<std::string>{"disable", "max 0", "position 0"}));
}

TEST(Loadsource, HeaderOnlyModuleGivesOneRecordRow) {
  const std::string header = test::headerRecord();
  Walk walk(header);
  // The cells are ID, Name, offset, size and tag. The size counts the 16 header bytes too, so for
  // a module of one record it equals the file size.
  EXPECT_EQ(walk.text.lvsource, (Rows{{"", "", "0", num(header.size()), "TES3"}}));
  EXPECT_TRUE(walk.text.lvdata.empty());
  EXPECT_TRUE(walk.text.lvdisplay.empty());
  EXPECT_TRUE(walk.index.readToEnd());
  // The position after a record is the offset of its end, and it is set before the antifreeze
  // call.
  EXPECT_EQ(walk.observer.events,
            (std::vector<std::string>{"disable", "max " + num(header.size()), "position 0",
                                      "position " + num(header.size()), "antifreeze"}));
}

TEST(Loadsource, FillsEveryColumnOfABook) {
  test::Book book;
  book.script = "QS_Text_Octavo_01";
  book.scroll = true;
  const std::string header = test::headerRecord();
  const std::string bytes = header + bookRecord(book);
  Walk walk(bytes);
  // Each offset below is the one before it plus 8 header bytes plus that subrecord's data. NAME
  // holds 7 characters and a zero byte, so modl is name + 8 + 8.
  const size_t p = header.size();
  // NAME, MODL, FNAM, BKDT, SCRI, TEXT in the writer's order; no ITEX, no ENAM.
  const size_t name = p + 16, modl = name + 8 + 8, fnam = modl + 8 + 21, bkdtAt = fnam + 8 + 7,
               scri = bkdtAt + 28, text = scri + 8 + 18;
  // The record's data without its 16-byte header. Every subrecord here is a known one, so this
  // total equals the match size, 139, in the expected row.
  const size_t total = bytes.size() - p - 16;
  // Five little-endian 32-bit values, 20 bytes in all. The third starts at byte 8, so its low
  // byte, 1, is the one that gives the last cell of the row.
  const std::string bkdt =
      test::le32(1) + test::le32(10) + test::le32(1) + test::le32(0xFFFFFFFF) + test::le32(0);
  // The row is the tag, the record's offset and the header size, then data, offset and size for
  // each of eight fields, then the offset of the length field, the total size, the match size and
  // BK/Scroll. An absent field still fills its three cells, with an empty text and two zeros.
  EXPECT_EQ(walk.text.lvdata, (Rows{{"BOOK",
                                     num(p),
                                     "16",
                                     z("book_id"),
                                     num(name),
                                     "16",
                                     z("m\\Text_Octavo_01.nif"),
                                     num(modl),
                                     "29",
                                     z("A Book"),
                                     num(fnam),
                                     "15",
                                     bkdt,
                                     num(bkdtAt),
                                     "28",
                                     z("QS_Text_Octavo_01"),
                                     num(scri),
                                     "26",
                                     "",
                                     "0",
                                     "0",
                                     "Text of the book.",
                                     num(text),
                                     "25",
                                     "",
                                     "0",
                                     "0",
                                     num(p + 4),
                                     num(total),
                                     num(16 + 29 + 15 + 28 + 26 + 25),
                                     "1"}}));
  // The display row takes its cells in the order FNAM, MODL, SCRI, which is not the order of the
  // book row.
  EXPECT_EQ(walk.text.lvdisplay,
            (Rows{{z("A Book"), z("m\\Text_Octavo_01.nif"), z("QS_Text_Octavo_01")}}));
}

TEST(Loadsource, RecordTagsDecideTheTableAndTheIdTag) {
  // All four records share this body, so only the tag can explain a different ID. The 16 zero
  // bytes keep FNAM above the record table's bound; without them it would start 12 bytes before
  // the end and not be found.
  const std::string ids = subrecord("NAME", "by-name") + subrecord("SCHD", "by-schd") +
                          subrecord("FNAM", "full") + std::string(16, '\0');
  // The match on the tag is exact in case. Only "SCPT" takes its ID from SCHD, and "book" and
  // "Book" go to the record table because they are not "BOOK".
  Walk walk(record("book", ids) + record("SCPT", ids) + record("scpt", ids) + record("Book", ids));
  ASSERT_EQ(walk.text.lvsource.size(), 4u);
  EXPECT_EQ(walk.text.lvsource[0][0], "by-name");
  EXPECT_EQ(walk.text.lvsource[0][4], "book");
  EXPECT_EQ(walk.text.lvsource[1][0], "by-schd");
  EXPECT_EQ(walk.text.lvsource[2][0], "by-name");
  EXPECT_EQ(walk.text.lvsource[3][4], "Book");
  EXPECT_EQ(walk.text.lvsource[1][1], "full");
  EXPECT_TRUE(walk.text.lvdata.empty());
}

TEST(Loadsource, AModuleThatBeginsWithABookListsItsFirstOtherRecordFirst) {
  const std::string book = bookRecord(test::Book{});
  Walk walk(book + test::headerRecord());
  ASSERT_EQ(walk.text.lvsource.size(), 1u);
  // The offset is that of the record in the file, not its place in the table, so the first row can
  // start well past 0.
  EXPECT_EQ(walk.text.lvsource[0][2], num(book.size()));
  EXPECT_EQ(walk.text.lvsource[0][4], "TES3");
  EXPECT_EQ(walk.text.lvdata.size(), 1u);
}

TEST(Loadsource, TheRecordTableLooksSixteenBytesShortOfTheRecordsEnd) {
  struct Case {
    const char* what;
    std::string body;
    std::string id;
    std::string name;
  };
  // Eight data bytes and the 8-byte subrecord header make a body of exactly 16, so NAME starts on
  // the bound itself and is not looked at.
  const std::string eight(8, 'x');
  const Case cases[] = {
      {"a length of 16 leaves nothing below the bound", subrecord("NAME", eight), "", ""},
      {"FNAM starting within the last 16 bytes", subrecord("NAME", "n") + subrecord("FNAM", "f"),
       "n", ""},
      {"FNAM starting 17 bytes before the end",
       subrecord("NAME", "n") + subrecord("FNAM", std::string(9, 'f')), "n", std::string(9, 'f')},
      {"no subrecords at all", "", "", ""},
  };
  for (const Case& c : cases) {
    Walk walk(record("MISC", c.body));
    ASSERT_EQ(walk.text.lvsource.size(), 1u) << c.what;
    EXPECT_EQ(walk.text.lvsource[0][0], c.id) << c.what;
    EXPECT_EQ(walk.text.lvsource[0][1], c.name) << c.what;
    EXPECT_FALSE(walk.index.walkFailed) << c.what;
  }
}

// One book's cells for a body of subrecords, with the totals.
struct BookCase {
  const char* what;
  std::string body;
  size_t field;  // kBookField index of the cell checked
  std::string data;
  int64_t offsetInBody;  // -1: absent, offset and size "0"
  int64_t size;
  int64_t matchSize;
};

// A book's search goes further than the record table's: a subrecord is found if it starts more
// than 8 bytes before the record's end. An empty one in last place starts exactly 8 before it and
// is missed, while any data byte at all brings it in.
TEST(Loadsource, BookCellsTakeTheFirstOfEachTagWithinTheBookBound) {
  const std::string modl1 = subrecord("MODL", "first");
  const std::string modl2 = subrecord("MODL", "second!");
  const std::string name = subrecord("NAME", "id");
  // Offsets count from the start of the body: NAME with "id" takes 10 bytes, so the next subrecord
  // lies at 10. An empty ENAM that is found adds its 8 header bytes to the match size, but an
  // empty SCRI adds nothing, because it does not count as a script.
  const BookCase cases[] = {
      {"no SCRI: empty, 0, 0", name + modl1, kSCRI, "", -1, 0, 10 + 13},
      {"two MODL: the first, and Match Size counts it once", name + modl1 + modl2, kMODL, "first",
       10, 13, 10 + 13},
      {"an unknown tag shows nowhere", name + subrecord("XTRA", "zz") + modl1, kMODL, "first",
       10 + 10, 13, 10 + 13},
      {"tags in any case", name + subrecord("modl", "first"), kMODL, "first", 10, 13, 23},
      {"an empty last subrecord is not found", name + subrecord("ENAM", ""), kENAM, "", -1, 0, 10},
      {"an empty subrecord before the last is found", name + subrecord("ENAM", "") + modl1, kENAM,
       "", 10, 8, 10 + 8 + 13},
      {"an SCRI without data is no script", name + subrecord("SCRI", "") + modl1, kSCRI, "", -1, 0,
       10 + 13},
      {"the SCRI search goes on past one without data",
       name + subrecord("SCRI", "") + subrecord("scri", "s") + modl1, kSCRI, "s", 10 + 8, 9,
       10 + 9 + 13},
  };
  for (const BookCase& c : cases) {
    // A record after the book keeps the ninth-byte reads of BK/Scroll inside the file.
    Walk walk(record("BOOK", c.body) + test::headerRecord());
    ASSERT_EQ(walk.index.lvdata.size(), 1u) << c.what;
    const BookRow& row = walk.index.lvdata[0];
    ASSERT_TRUE(row.complete()) << c.what;
    const SubrecordCell cell = walk.index.field(row, c.field);
    EXPECT_EQ(cell.data, c.data) << c.what;
    // The book is the first record in the file, so its body starts right after the 16-byte record
    // header.
    const int64_t start = 16;
    // An absent field has offset 0, not the start of the body, so the 16 must not be added for it.
    EXPECT_EQ(cell.offset, c.offsetInBody < 0 ? 0 : start + c.offsetInBody) << c.what;
    EXPECT_EQ(cell.size, c.size) << c.what;
    EXPECT_EQ(walk.index.matchSize(row), c.matchSize) << c.what;
    // The total covers the whole body, including repeated and unknown subrecords that the match
    // size leaves out. With two MODL the total is 38 and the match size 23.
    EXPECT_EQ(walk.index.totalSize(row), static_cast<int64_t>(c.body.size())) << c.what;
  }
}

TEST(Loadsource, BkScrollIsTheNinthByteOfTheFirstBkdt) {
  struct Case {
    std::string bkdt;
    int32_t expected;
  };
  std::string scroll(20, '\0');
  scroll[8] = 1;
  // 0xFE must come out as 254: the byte is read as unsigned. Read as a signed char it would give
  // -2, and with the tenth byte added it would give 510.
  std::string high(20, '\0');
  high[8] = '\xFE';
  high[9] = 1;  // the tenth byte does not count
  const Case cases[] = {{scroll, 1}, {high, 254}, {std::string(20, '\0'), 0}};
  for (const Case& c : cases) {
    // The second BKDT has 1 in its ninth byte, so the all-zero case gives 0 only if the first one
    // is used.
    Walk walk(record("BOOK", subrecord("BKDT", c.bkdt) + subrecord("BKDT", scroll)));
    ASSERT_EQ(walk.index.lvdata.size(), 1u);
    EXPECT_EQ(walk.index.lvdata[0].bkScroll, c.expected);
  }
  // With fewer than nine data bytes the byte read lies in whatever follows.
  Walk shortOne(record("BOOK", subrecord("BKDT", "abcdefgh") + subrecord("TEXT", "wxyz")));
  // Eight data bytes put the ninth on the first byte of the next subrecord, which is the T of its
  // TEXT tag.
  EXPECT_EQ(shortOne.index.lvdata.at(0).bkScroll, 'T');
}

TEST(Loadsource, OnlyTheBkdtItselfNeedsItsNinthDataByteInTheFile) {
  // The module's last subrecord holds 1 to 8 data bytes, so that its byte at offset + 16 lies
  // past the end of the file, and no BKDT comes before it.
  const std::string header = test::headerRecord();
  // ENAM and TEXT are fields the walk looks for and XXXX is not; "bkdt" in lower case still counts
  // as the BKDT. Only that last one may fail the walk.
  for (const char* tag : {"ENAM", "TEXT", "XXXX", "bkdt"}) {
    const bool isBkdt = std::string_view(tag) == "bkdt";
    // The subrecord ends at its offset + 8 + length, so up to a length of 8 the byte at offset +
    // 16 is not in the file. A length of 9 would bring it in.
    for (size_t length = 1; length <= 8; ++length) {
      const std::string what = std::string(tag) + " of " + num(length) + " bytes";
      const std::string bytes =
          header + record("BOOK", subrecord("NAME", z("b")) + subrecord("MODL", z("m")) +
                                      subrecord(tag, std::string(length, 'd')));
      // Runs the same bytes with the default split and with pieces of one byte, since the result
      // must not depend on how the walk is shared out.
      for (const WalkSplit& split : {WalkSplit{}, WalkSplit{0, 1}}) {
        Walk walk(bytes, split);
        EXPECT_EQ(walk.index.walkFailed, isBkdt) << what;
        EXPECT_EQ(walk.index.readToEnd(), !isBkdt) << what;
        ASSERT_EQ(walk.index.lvdata.size(), 1u) << what;
        // BK/Scroll is the last column, so a failure there costs the row exactly one cell.
        EXPECT_EQ(walk.text.lvdata[0].size(), BookRow::kColumns - (isBkdt ? 1 : 0)) << what;
        ReadStream stream = ReadStream::fromBytes(bytes);
        test::WalkText plain = test::referenceWalk(stream);
        // The reference walk also notes positions, which walk.text does not carry, so they are
        // dropped before the two are compared.
        plain.positions.clear();
        EXPECT_EQ(plain, walk.text) << what;
      }
    }
  }
}

TEST(Loadsource, PastAnEmptyScriptADamagedSubrecordEndsTheScriptSearchNotTheWalk) {
  // A book whose SCRI holds nothing, its other fields whole, then a subrecord that runs past
  // the record or the file: the book has no script and the walk reads on to the later book.
  const std::string header = test::headerRecord();
  // Every other field stands before the place where the damage goes, so each of those searches
  // ends before reaching it. Only the script search, which passes over the empty SCRI, goes on to
  // the damaged subrecord.
  const std::string fields = subrecord("NAME", z("damaged")) + subrecord("MODL", z("m")) +
                             subrecord("FNAM", z("f")) + subrecord("BKDT", std::string(20, '\0')) +
                             subrecord("SCRI", "") + subrecord("ITEX", z("i")) +
                             subrecord("TEXT", z("t")) + subrecord("ENAM", z("e"));
  test::Book later;
  later.id = "later";
  const std::string laterBook = bookRecord(later);
  const auto body = [&](const std::string& last) { return fields + last; };
  const auto lengthOf = [](const std::string& text) { return static_cast<uint32_t>(text.size()); };
  struct Case {
    const char* what;
    std::string bytes;
    size_t books;  // the later one read too
  };
  // States a length of 0xFFFFFF but holds three bytes, so its data runs past the file even with a
  // later book behind it.
  const std::string pastFile = subrecord("XXXX", "abc", 0xFFFFFF);
  // States 40 bytes but holds three. The later book's bytes follow, so the data leaves the record
  // but not the file, and it still must not be taken as the script.
  const std::string scriptPastRecord = subrecord("SCRI", "abc", 40);
  // In the last two cases the record's own length reaches past the end of the file, so no later
  // book can follow and one row is expected.
  const Case cases[] = {
      {"its data past the file, the record's length whole",
       header + record("BOOK", body(pastFile)) + laterBook, 2},
      {"an SCRI with data, past the record",
       header + record("BOOK", body(scriptPastRecord)) + laterBook, 2},
      {"the record's length past the file, the subrecord's data too",
       header + record("BOOK", body(subrecord("XXXX", "ab", 99)), lengthOf(body(pastFile)) + 50),
       1},
      {"a subrecord header cut by the end of the file",
       header + record("BOOK", body("XXXX"), lengthOf(body(pastFile))), 1},
  };
  for (const Case& c : cases) {
    for (const WalkSplit& split : {WalkSplit{}, WalkSplit{0, 1}}) {
      Walk walk(c.bytes, split);
      EXPECT_FALSE(walk.index.walkFailed) << c.what;
      EXPECT_TRUE(walk.stream.isOpen()) << c.what;
      ASSERT_EQ(walk.index.lvdata.size(), c.books) << c.what;
      const BookRow& damaged = walk.index.lvdata[0];
      EXPECT_TRUE(damaged.complete()) << c.what;
      EXPECT_FALSE(walk.index.hasScript(damaged)) << c.what;
      EXPECT_FALSE(walk.index.field(damaged, kSCRI).present()) << c.what;
      EXPECT_EQ(walk.index.field(damaged, kENAM).data, z("e")) << c.what;
      ASSERT_EQ(walk.text.lvdisplay.size(), c.books) << c.what;
      // The display rows are sorted, so the damaged book's place is not fixed. Neither book has a
      // script, so every row can be checked alike.
      for (const auto& shown : walk.text.lvdisplay) {
        ASSERT_EQ(shown.size(), 3u) << c.what;
        EXPECT_EQ(shown[2], "") << c.what;  // the Script column
      }
      if (c.books == 2) {
        EXPECT_EQ(walk.index.field(walk.index.lvdata[1], kNAME).data, z("later"));
      }
    }
  }
  // Without the empty SCRI before it, the same subrecord is a read error, as it always was.
  Walk plain(header + record("BOOK", subrecord("NAME", z("b")) + pastFile) + laterBook);
  // Here the search for a missing field, not one that has passed an empty script, meets the
  // damage, and that fails the walk.
  EXPECT_TRUE(plain.index.walkFailed);
}

TEST(Loadsource, TheFourthLengthByteDoesNotMoveTheWalk) {
  // The body is 9 bytes of NAME and 16 of padding, 25 in all, so the record takes 41. The top
  // byte, 0xAB, must be ignored: counted in, it would send the walk far past the end of the file.
  const std::string misc =
      record("MISC", subrecord("NAME", "m") + std::string(16, '\0'), 25 | 0xAB000000u);
  Walk walk(misc + test::headerRecord());
  ASSERT_EQ(walk.text.lvsource.size(), 2u);
  EXPECT_EQ(walk.text.lvsource[0][3], "41");
  EXPECT_EQ(walk.text.lvsource[1][2], "41");
  EXPECT_EQ(walk.text.lvsource[1][4], "TES3");
}

TEST(Loadsource, AFailedWalkKeepsWhatItFilled) {
  const std::string header = test::headerRecord();
  const std::string hp = num(header.size());
  struct Case {
    const char* what;
    std::string tail;  // after the header record
    size_t sourceRows;
    size_t lastSourceCells;
    size_t bookRows;
    size_t lastBookCells;
    size_t displayCells;  // of the last display row
  };
  const std::string id = subrecord("NAME", "id");
  // Fails whichever search reaches it, as its 99 bytes are not in the file. A search that finds
  // its tag earlier never gets here, so its position in the body decides which cells are filled.
  const std::string runsPast = subrecord("DATA", "", 99);  // no data bytes follow
  // Moves runsPast above the record table's bound. Without it the subrecord would start 8 bytes
  // before the end, would not be examined, and the walk would not fail.
  const std::string pad(16, '\0');
  // Holds the six fields looked for before TEXT, so the TEXT search is the first to run into the
  // damage. The row then has 3 + 6 * 3 = 21 cells.
  const std::string uptoItex = id + subrecord("MODL", "m") + subrecord("FNAM", "f") +
                               subrecord("BKDT", std::string(20, '\0')) + subrecord("SCRI", "s") +
                               subrecord("ITEX", "i");
  // A row is added only once its ID search has succeeded, so a failure there leaves just the
  // header's row. The last book lacks only BK/Scroll, which leaves 30 of the 31 cells.
  const Case cases[] = {
      {"fewer than 8 bytes after the last record", "BOOK", 1, 5, 0, 0, 0},
      {"an ID search that fails adds no row", record("MISC", runsPast + pad), 1, 5, 0, 0, 0},
      {"a Name search that fails leaves the ID", record("MISC", id + runsPast + pad), 2, 1, 0, 0,
       0},
      {"a book whose ID search fails adds no rows", record("BOOK", runsPast + pad), 1, 5, 0, 0, 0},
      {"a book failing in its TEXT search", record("BOOK", uptoItex + runsPast + "z"), 1, 5, 1, 21,
       0},
      {"a book failing only in BK/Scroll, whose BKDT's ninth data byte is past the end",
       record("BOOK", id + subrecord("BKDT", "e")), 1, 5, 1, 30, 0},
  };
  for (const Case& c : cases) {
    Walk walk(header + c.tail);
    EXPECT_TRUE(walk.index.walkFailed) << c.what;
    EXPECT_FALSE(walk.stream.isOpen()) << c.what;
    ASSERT_EQ(walk.text.lvsource.size(), c.sourceRows) << c.what;
    EXPECT_EQ(walk.text.lvsource[0], (std::vector<std::string>{"", "", "0", hp, "TES3"}));
    EXPECT_EQ(walk.text.lvsource.back().size(), c.lastSourceCells) << c.what;
    ASSERT_EQ(walk.text.lvdata.size(), c.bookRows) << c.what;
    // A failed book still has a display row, with no cells, so both tables keep the same number of
    // rows.
    ASSERT_EQ(walk.text.lvdisplay.size(), c.bookRows) << c.what;
    if (c.bookRows > 0) {
      EXPECT_EQ(walk.text.lvdata.back().size(), c.lastBookCells) << c.what;
      EXPECT_EQ(walk.text.lvdisplay.back().size(), c.displayCells) << c.what;
    }
    // No position is set for the record the walk ended on.
    EXPECT_EQ(walk.observer.events.back(), "antifreeze") << c.what;
  }
}

TEST(Loadsource, ACutLastRecordLeavesEveryEarlierRecordWhole) {
  test::Book book;
  book.script = "QS_Text_Folio_01";
  const std::string firstTwo = test::headerRecord() + bookRecord(test::Book{});
  const std::string last = bookRecord(book);
  const std::string whole = firstTwo + last;
  // A cut between two subrecords, or in the record header after its length, may leave
  // nothing examined that runs past the end (the plain-walk comparison covers those);
  // every other cut ends the walk on the last record.
  std::set<size_t> boundaries = {8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Steps from one subrecord to the next inside the book: 8 header bytes plus the length, which is
  // read 4 bytes after the tag begins.
  for (size_t q = 16; q < last.size();
       q += 8 + lengthField(std::string_view(last).substr(q + 4, 4))) {
    boundaries.insert(q);
  }
  // Starts one byte into the last record, because a cut at firstTwo.size() would leave a whole
  // module with nothing cut.
  for (size_t cut = firstTwo.size() + 1; cut < whole.size(); ++cut) {
    Walk walk(whole.substr(0, cut));
    const bool boundary = boundaries.count(cut - firstTwo.size()) > 0;
    ASSERT_EQ(walk.index.lvsource.size(), 1u) << cut;
    EXPECT_TRUE(walk.index.lvsource[0].complete()) << cut;
    ASSERT_GE(walk.index.lvdata.size(), 1u) << cut;
    EXPECT_TRUE(walk.index.lvdata[0].complete()) << cut;
    // Nothing is required at a boundary: such a cut may fail or not, and the branches below handle
    // either outcome.
    if (!boundary) {
      EXPECT_TRUE(walk.index.walkFailed) << cut;
    }
    if (walk.index.walkFailed) {
      // walkEnd stays at the start of the record that failed, which is the end of the last one
      // read whole.
      EXPECT_EQ(walk.index.walkEnd, static_cast<int64_t>(firstTwo.size())) << cut;
      // If the cut stopped the ID search there is no second row at all. If it came later there is
      // one, and it must be incomplete.
      if (walk.index.lvdata.size() == 2) {
        EXPECT_FALSE(walk.index.lvdata[1].complete()) << cut;
      }
    } else {
      ASSERT_EQ(walk.index.lvdata.size(), 2u) << cut;
      EXPECT_TRUE(walk.index.lvdata[1].complete()) << cut;
    }
  }
}

TEST(Loadsource, EightBytesAfterTheLastRecordMakeARecordOfTheirOwn) {
  // The explicit length of 8 is needed: built from the literal alone, the string would stop at the
  // first zero byte and hold only the tag.
  Walk walk(test::headerRecord() + std::string("MISC\0\0\0\0", 8));
  EXPECT_FALSE(walk.index.walkFailed);
  ASSERT_EQ(walk.text.lvsource.size(), 2u);
  // The size is the stated length, 0, plus the 16 header bytes, although only 8 of those are in
  // the file.
  EXPECT_EQ(walk.text.lvsource[1][3], "16");
  EXPECT_EQ(walk.text.lvsource[1][4], "MISC");
}

TEST(Loadsource, AfterAFailedWalkClosingAgainDoesNothingAndTheTablesStay) {
  // The two stray bytes are too few for a tag and a length, so the walk fails after both whole
  // records have been read.
  Walk walk(test::headerRecord() + bookRecord(test::Book{}) + "BO");
  ASSERT_TRUE(walk.index.walkFailed);
  walk.stream.close();
  EXPECT_FALSE(walk.stream.isOpen());
  EXPECT_EQ(walk.index.lvsource.size(), 1u);
  ASSERT_EQ(walk.index.lvdata.size(), 1u);
  // The cells are views into bytes the tables keep alive.
  EXPECT_EQ(walk.index.field(walk.index.lvdata[0], kMODL).data, z("m\\Text_Octavo_01.nif"));
  EXPECT_EQ(walk.lvdisplay.cell(0, 0), z("A Book"));
}

TEST(Loadsource, EmptiesTheTablesOfTheModuleIndexedBefore) {
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  ReadStream first = ReadStream::fromBytes(test::headerRecord() + bookRecord(test::Book{}));
  Loadsource(first, index, lvdisplay, quiet);
  ReadStream second = ReadStream::fromBytes(test::headerRecord());
  // Uses the same index and display list as the first walk. Rows left over from the first module
  // would show up as a second source row or as a book.
  Loadsource(second, index, lvdisplay, quiet);
  EXPECT_EQ(index.lvsource.size(), 1u);
  EXPECT_TRUE(index.lvdata.empty());
  EXPECT_EQ(lvdisplay.rowCount(), 0u);
}

TEST(Loadsource, DisplayRowsAreSortedByNameAndBookRowsKeepTheModulesOrder) {
  std::string bytes = test::headerRecord();
  // Mixed case makes the two orders differ: byte order gives Bee, Cat, apple, apple, and a
  // case-blind one gives apple, apple, Bee, Cat.
  for (const char* name : {"Cat", "apple", "Bee", "apple"}) {
    test::Book book;
    book.name = name;
    book.id = std::string("id_") + name;
    bytes += bookRecord(book);
  }
  Walk walk(bytes);
  ASSERT_EQ(walk.index.lvdata.size(), 4u);
  EXPECT_EQ(walk.index.field(walk.index.lvdata[0], kFNAM).data, z("Cat"));
  EXPECT_EQ(walk.index.field(walk.index.lvdata[3], kFNAM).data, z("apple"));
  std::vector<std::string> shown;
  for (const auto& row : walk.text.lvdisplay) shown.push_back(row[0]);
  // Case-blind in the word sort, plain byte order in the stand-in: either way the two
  // "apple" rows stand together.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), z("apple")), 2);
  const auto first = std::find(shown.begin(), shown.end(), z("apple"));
  EXPECT_EQ(*(first + 1), z("apple"));
}

TEST(Loadsource, ASharedWalkTellsTheWindowWhatAWalkInTurnTells) {
  test::Book scripted;
  scripted.script = "QS_Text_Octavo_01";
  // Mixes books with and without a script, a plain record and an SCPT, so the cuts below fall into
  // each kind of search.
  const std::string bytes = test::headerRecord() + bookRecord(test::Book{}) +
                            record("MISC", subrecord("NAME", z("misc"))) + bookRecord(scripted) +
                            record("SCPT", subrecord("SCHD", std::string(52, 's')));
  // Tries every length from the empty file to the whole module, so a walk that fails at any byte
  // is compared as well as one that succeeds.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    const Walk inTurn(bytes.substr(0, cut));
    // The sizes range from pieces of one byte to pieces longer than a record header, so the places
    // where the work is divided fall differently among the records.
    for (const size_t pieceBytes : {1u, 20u, 60u}) {
      const Walk shared(bytes.substr(0, cut), WalkSplit{0, pieceBytes});
      EXPECT_EQ(shared.observer.events, inTurn.observer.events) << cut << " / " << pieceBytes;
      EXPECT_EQ(shared.text, inTurn.text) << cut << " / " << pieceBytes;
      EXPECT_EQ(shared.index.walkEnd, inTurn.index.walkEnd) << cut << " / " << pieceBytes;
      EXPECT_EQ(shared.stream.isOpen(), inTurn.stream.isOpen()) << cut << " / " << pieceBytes;
    }
    // The expectations do not stop the loop themselves. Leaving after the first cut that fails
    // keeps one fault from being reported again for every longer cut.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace qs
