// Modules that editors got wrong, indexed with the answers the walk gives for them: lengths that
// run past the end at each level, fourth length bytes, the largest records, many records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/module_index.h"
#include "module/record_access.h"
#include "module/reference_file.h"
#include "support/module_writer.h"
#include "support/reference_walk.h"

namespace qs {
namespace {

using test::le32;
using test::record;
using test::subrecord;

struct Indexed {
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  bool streamOpenAfter = false;
};

Indexed indexOf(std::string bytes) {
  Indexed result;
  ReadStream stream = ReadStream::fromBytes(std::move(bytes));
  WalkObserver quiet;
  Loadsource(stream, result.index, result.lvdisplay, quiet);
  result.streamOpenAfter = stream.isOpen();
  return result;
}

const std::string kHeader = test::headerRecord();
const int64_t kHeaderSize = static_cast<int64_t>(kHeader.size());

uint32_t size32(const std::string& bytes) {
  return static_cast<uint32_t>(bytes.size());
}

// A record's last 16 data bytes lie beyond its ID search: pad so that NAME is found.
std::string idRecord(std::string_view id) {
  return record("MISC", subrecord("NAME", id) + subrecord("DATA", "12345678"));
}

struct HostileCase {
  const char* name;
  std::string bytes;
  size_t sourceRows;
  size_t bookRows;
  bool walkFailed;
  int64_t walkEnd;
  int lastRowFilled;      // of the last book row when there is one, else of the last source row
  std::string lastRowId;  // the last source row's ID
};

std::vector<HostileCase> hostileCases() {
  std::vector<HostileCase> cases;
  const std::string named = subrecord("NAME", "id") + subrecord("FNAM", "nm");
  cases.push_back({"RecordLengthPastTheEndSubrecordsWhole",
                   kHeader + record("MISC", named, size32(named) + 100), 2, 0, false,
                   kHeaderSize + 16 + size32(named) + 100, SourceRow::kFilledWhenComplete, "id"});

  const std::string bookBody =
      subrecord("NAME", "b") + subrecord("MODL", "m") + subrecord("BKDT", std::string(20, '\0'));
  cases.push_back({"BookLengthPastTheEndSubrecordsWhole",
                   kHeader + record("BOOK", bookBody, size32(bookBody) + 100), 1, 1, false,
                   kHeaderSize + 16 + size32(bookBody) + 100, BookRow::kColumns, ""});

  // The ID search reads DATA's data first and runs out: no row for the record.
  const std::string idAfterLongData = subrecord("DATA", "xx", 5000) + subrecord("NAME", "id");
  cases.push_back({"SubrecordLengthPastTheEndBeforeTheId",
                   kHeader + record("MISC", idAfterLongData), 1, 0, true, kHeaderSize,
                   SourceRow::kFilledWhenComplete, ""});

  // The ID is found before the long one; the FNAM search then reads it and fails.
  const std::string longDataAfterId =
      subrecord("NAME", "id") + subrecord("DATA", "xx", 5000) + std::string(16, 'p');
  cases.push_back({"SubrecordLengthPastTheEndAfterTheId", kHeader + record("MISC", longDataAfterId),
                   2, 0, true, kHeaderSize, 1, "id"});

  // In a book, NAME and MODL are taken; the FNAM search reaches TEXT.
  const std::string longText =
      subrecord("NAME", "b") + subrecord("MODL", "m") + subrecord("TEXT", "t", 5000);
  cases.push_back({"SubrecordLengthPastTheEndInABook", kHeader + record("BOOK", longText), 1, 1,
                   true, kHeaderSize, 3 + 3 + 3, ""});

  cases.push_back({"SubrecordHeaderCutShort", kHeader + record("MISC", "NAM", 100), 1, 0, true,
                   kHeaderSize, SourceRow::kFilledWhenComplete, ""});

  cases.push_back({"RecordHeaderCutShort", kHeader + std::string("BOOK\x05\x00", 6), 1, 0, true,
                   kHeaderSize, SourceRow::kFilledWhenComplete, ""});

  // Tag and length are there, so the record is listed; nothing of it is searched.
  cases.push_back({"RecordHeaderOfEightBytes", kHeader + "MISC" + le32(0), 2, 0, false,
                   kHeaderSize + 16, SourceRow::kFilledWhenComplete, ""});

  const std::string first = subrecord("NAME", "a");
  const std::string second = idRecord("b");
  cases.push_back({"RecordLengthFourthByteSet",
                   kHeader + record("MISC", first, size32(first) | 0xFF000000u) + second, 3, 0,
                   false, kHeaderSize + 16 + size32(first) + size32(second),
                   SourceRow::kFilledWhenComplete, "b"});

  const std::string fourthInSubrecord = subrecord("NAME", "id", 2 | 0x01000000u) +
                                        subrecord("FNAM", "nm") + subrecord("DATA", "12345678");
  cases.push_back({"SubrecordLengthFourthByteSet", kHeader + record("MISC", fourthInSubrecord), 2,
                   0, false, kHeaderSize + 16 + size32(fourthInSubrecord),
                   SourceRow::kFilledWhenComplete, "id"});

  cases.push_back({"BookLengthFourthByteSet",
                   kHeader + record("BOOK", bookBody, size32(bookBody) | 0x80000000u), 1, 1, false,
                   kHeaderSize + 16 + size32(bookBody), BookRow::kColumns, ""});

  // The BKDT search reads the byte at offset + 16 of the BKDT it finds: past its one data byte
  // lies the end of the file. All but the last column are filled.
  const std::string shortBkdt =
      subrecord("NAME", "b") + subrecord("MODL", "m") + subrecord("BKDT", "k");
  cases.push_back({"BookEndingInAShortBkdt", kHeader + record("BOOK", shortBkdt), 1, 1, true,
                   kHeaderSize, BookRow::kColumns - 1, ""});
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileModule : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileModule, IndexesWithTheWalksAnswer) {
  const HostileCase& c = GetParam();
  const Indexed result = indexOf(c.bytes);
  const ModuleIndex& index = result.index;
  ASSERT_EQ(index.lvsource.size(), c.sourceRows);
  ASSERT_EQ(index.lvdata.size(), c.bookRows);
  EXPECT_EQ(index.walkFailed, c.walkFailed);
  EXPECT_EQ(result.streamOpenAfter, !c.walkFailed);
  EXPECT_EQ(index.walkEnd, c.walkEnd);
  EXPECT_EQ(index.fileSize, static_cast<int64_t>(c.bytes.size()));
  EXPECT_EQ(index.readToEnd(), index.walkEnd == index.fileSize && !c.walkFailed);
  EXPECT_EQ(result.lvdisplay.rowCount(), c.bookRows);
  ReadStream plain = ReadStream::fromBytes(c.bytes);
  test::WalkText expected = test::referenceWalk(plain);
  expected.positions.clear();
  EXPECT_EQ(test::walkText(index, result.lvdisplay), expected) << test::describeModule(c.bytes);

  // Every row before the last is whole; the header always is.
  ASSERT_FALSE(index.lvsource.empty());
  EXPECT_TRUE(index.lvsource.front().complete());
  EXPECT_EQ(index.lvsource.front().size, kHeaderSize);
  for (size_t i = 0; i + 1 < index.lvsource.size(); ++i) EXPECT_TRUE(index.lvsource[i].complete());
  if (c.bookRows > 0) {
    EXPECT_EQ(index.lvdata.back().filled, c.lastRowFilled);
  } else {
    EXPECT_EQ(index.lvsource.back().filled, c.lastRowFilled);
  }
  EXPECT_EQ(index.lvsource.back().id, c.lastRowId);
  // Offsets and sizes of whole rows lie on the 24-bit lengths.
  if (index.lvsource.size() > 1 && index.lvsource.back().complete()) {
    const SourceRow& last = index.lvsource.back();
    EXPECT_EQ(last.offset + last.size, c.walkEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, HostileModule, testing::ValuesIn(hostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& tested) {
                           return std::string(tested.param.name);
                         });

TEST(HostileModule, BookLengthTakesTwentyFourBits) {
  const std::string body =
      subrecord("NAME", "b") + subrecord("MODL", "m") + subrecord("BKDT", std::string(20, '\0'));
  const Indexed result = indexOf(kHeader + record("BOOK", body, size32(body) | 0x7F000000u));
  ASSERT_EQ(result.index.lvdata.size(), 1u);
  EXPECT_EQ(result.index.totalSize(result.index.lvdata[0]), size32(body));
  EXPECT_EQ(result.index.field(result.index.lvdata[0], kMODL).data, "m");
  EXPECT_TRUE(result.index.readToEnd());
}

// A data subrecord of the largest 24-bit length, in records of the largest 24-bit length.
TEST(LargestRecords, IndexWhole) {
  constexpr uint32_t kMax = 0xFFFFFF;
  const std::string misc =
      record("MISC", subrecord("NAME", "big") + subrecord("DATA", std::string(kMax - 8 - 11, 'd')));
  std::string bookBody = subrecord("NAME", "b") + subrecord("MODL", "m");
  bookBody += subrecord("TEXT", std::string(kMax - bookBody.size() - 8, 't'));
  const std::string book = record("BOOK", bookBody);
  ASSERT_EQ(misc.size(), kMax + 16u);
  ASSERT_EQ(book.size(), kMax + 16u);

  const Indexed result = indexOf(kHeader + misc + book + idRecord("end"));
  const ModuleIndex& index = result.index;
  EXPECT_TRUE(index.readToEnd());
  ASSERT_EQ(index.lvsource.size(), 3u);
  EXPECT_EQ(index.lvsource[1].id, "big");
  EXPECT_EQ(index.lvsource[1].size, kMax + 16);
  EXPECT_EQ(index.lvsource[2].id, "end");
  EXPECT_EQ(index.lvsource[2].offset, kHeaderSize + 2 * (kMax + 16));
  ASSERT_EQ(index.lvdata.size(), 1u);
  EXPECT_EQ(index.totalSize(index.lvdata[0]), kMax);
  EXPECT_EQ(index.field(index.lvdata[0], kTEXT).size, kMax - 18);
  EXPECT_EQ(index.matchSize(index.lvdata[0]), kMax);
}

// The walk must not cost more per record as the table grows.
TEST(ManyRecords, AMillionTinyRecordsIndexWhole) {
  constexpr int kRecords = 1'000'000;
  const std::string tiny = record("MISC", "");
  const std::string tinyBook = record("BOOK", "");
  std::string bytes = kHeader;
  bytes.reserve(kHeader.size() + kRecords * tiny.size());
  for (int i = 0; i < kRecords; ++i) bytes += (i % 1000 == 999) ? tinyBook : tiny;

  const Indexed result = indexOf(bytes);
  const ModuleIndex& index = result.index;
  EXPECT_TRUE(index.readToEnd());
  EXPECT_EQ(index.lvdata.size(), static_cast<size_t>(kRecords / 1000));
  ASSERT_EQ(index.lvsource.size(), static_cast<size_t>(1 + kRecords - kRecords / 1000));
  EXPECT_EQ(index.lvsource.back().offset, static_cast<int64_t>(bytes.size()) - 16 - 16);
  EXPECT_EQ(index.lvdata.back().offset, static_cast<int64_t>(bytes.size()) - 16);
  for (const BookRow& book : index.lvdata) {
    EXPECT_TRUE(book.complete());
    EXPECT_EQ(index.matchSize(book), 0);
  }
  EXPECT_EQ(result.lvdisplay.rowCount(), index.lvdata.size());
}

// Each cell must be the one that the plain search loop finds: the first of its tag, in any
// case, with the last empty subrecord out of reach.
TEST(ManySubrecords, ABookWithAThousandSubrecords) {
  std::string body;
  for (int i = 0; i < 994; ++i) body += subrecord(i % 2 ? "XXXX" : "DESC", std::to_string(i));
  body += subrecord("modl", "first model");
  body += subrecord("MODL", "second model");
  body += subrecord("NAME", "the id");
  body += subrecord("BKDT", std::string(20, '\x01'));
  body += subrecord("TEXT", "text");
  body += subrecord("SCRI", "");  // the last, empty: not found
  const std::string bytes = kHeader + record("BOOK", body);

  const Indexed result = indexOf(bytes);
  ASSERT_EQ(result.index.lvdata.size(), 1u);
  const BookRow& book = result.index.lvdata[0];
  EXPECT_TRUE(book.complete());
  EXPECT_TRUE(result.index.readToEnd());
  EXPECT_EQ(result.index.field(book, kMODL).data, "first model");
  EXPECT_EQ(result.index.field(book, kNAME).data, "the id");
  EXPECT_FALSE(result.index.field(book, kSCRI).present());
  EXPECT_EQ(book.bkScroll, 1);
  EXPECT_EQ(result.index.totalSize(book), static_cast<int64_t>(body.size()));

  ReadStream plain = ReadStream::fromBytes(bytes);
  const int64_t start = kHeaderSize + 16;
  const int64_t bound = kHeaderSize + static_cast<int64_t>(body.size()) + 8;
  int64_t matchSize = 0;
  for (int f = 0; f < kBookFieldCount; ++f) {
    SCOPED_TRACE(kBookTags[f]);
    EXPECT_EQ(result.index.field(book, f).data, GetSpecificData(plain, start, bound, kBookTags[f]));
    EXPECT_EQ(result.index.field(book, f).offset,
              GetSpecificOffSet(plain, start, bound, kBookTags[f]));
    EXPECT_EQ(result.index.field(book, f).size, GetSpecificSize(plain, start, bound, kBookTags[f]));
    matchSize += result.index.field(book, f).size;
  }
  EXPECT_EQ(result.index.matchSize(book), matchSize);
  EXPECT_LT(result.index.matchSize(book), result.index.totalSize(book));
}

// The data file's lengths: an entry that runs past the end is dropped whole.
TEST(HostileReferenceFile, EntryCutShortAtEachPlaceIsDropped) {
  const std::string whole =
      subrecord("MODL", "m1") + subrecord("SCRI", "s1") + subrecord("NAME", "");
  const std::vector<std::string> cutShort = {
      subrecord("MODL", "m2", 5000),
      subrecord("MODL", "m2") + subrecord("SCRI", "s2", 5000),
      subrecord("MODL", "m2") + subrecord("SCRI", "s2") + subrecord("NAME", "n2", 5000),
      subrecord("MODL", "m2") + subrecord("SCRI", "s2") + "NAM",
      subrecord("MODL", "m2", 2 | 0xFF000000u) + subrecord("SCRI", "s2") + "NAME" + le32(1),
  };
  for (const std::string& tail : cutShort) {
    SCOPED_TRACE(testing::PrintToString(tail));
    ReadStream stream = ReadStream::fromBytes(test::leadingBlock() + whole + tail);
    RefTable lvref;
    WalkObserver quiet;
    Loaddat(stream, lvref, quiet);
    ASSERT_EQ(lvref.rows.size(), 1u);
    EXPECT_EQ(lvref.rows[0].modl.data, "m1");
    EXPECT_EQ(lvref.rows[0].scri.data, "s1");
  }
}

}  // namespace
}  // namespace qs
