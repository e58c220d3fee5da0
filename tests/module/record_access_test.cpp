#include "module/record_access.h"

#include <gtest/gtest.h>

#include "support/module_writer.h"

namespace qs {
namespace {

using test::subrecord;

TEST(LengthField, ReadsTwentyFourBitsAndIgnoresTheFourthByte) {
  struct Case {
    std::string bytes;
    int32_t value;
  };
  const Case cases[] = {
      {std::string("\x10\x00\x00\x00", 4), 16},
      {std::string("\x05\x00\x00\x01", 4), 5},
      {std::string("\xFF\xFF\xFF\xFF", 4), 16777215},
  };
  for (const Case& c : cases) {
    ReadStream stream = ReadStream::fromBytes(c.bytes);
    EXPECT_EQ(GetValue(stream), c.value);
    EXPECT_EQ(stream.position(), 4);
  }
}

TEST(GetWord, KeepsZeroBytes) {
  ReadStream stream = ReadStream::fromBytes(std::string("NA\0E", 4));
  EXPECT_EQ(GetWord(stream), std::string_view("NA\0E", 4));
  EXPECT_THROW(GetWord(stream), ReadError);
}

TEST(GetRawAndGetHex, CountZeroReadsNothing) {
  ReadStream stream = ReadStream::fromBytes("ab");
  EXPECT_EQ(GetRaw(stream, 100, 0), "");
  EXPECT_EQ(GetHex(stream, 100, 0), 0);
  EXPECT_EQ(GetHex(stream, 0, 2), 'a' + 'b');
  EXPECT_THROW(GetRaw(stream, 1, 2), ReadError);
}

TEST(SubrecordSearch, FindsTheFirstWholeTagWithoutRegardToCase) {
  const std::string bytes =
      subrecord("FNAM", "f") + subrecord("Name", "first") + subrecord("NAME", "second");
  ReadStream stream = ReadStream::fromBytes(bytes);
  const int64_t end = static_cast<int64_t>(bytes.size());
  EXPECT_EQ(GetSpecificData(stream, 0, end, "name"), "first");
  EXPECT_EQ(GetSpecificOffSet(stream, 0, end, "NAME"), 9);
  EXPECT_EQ(GetSpecificSize(stream, 0, end, "NAME"), 13);
  EXPECT_EQ(GetSpecificSize(stream, 0, end, "NAM"), 0);
  EXPECT_EQ(GetSpecificData(stream, 0, 0, "FNAM"), "");
  EXPECT_EQ(GetSpecificSize(stream, end, end + 100, "FNAM"), 0);
}

TEST(SubrecordSearch, BoundLimitsWhereASubrecordStartsNotWhereItEnds) {
  const std::string bytes = subrecord("AAAA", "xx") + subrecord("NAME", "long data");
  ReadStream stream = ReadStream::fromBytes(bytes);
  EXPECT_EQ(GetSpecificSize(stream, 0, 10, "NAME"), 0);  // starts exactly at the bound
  EXPECT_EQ(GetSpecificData(stream, 0, 11, "NAME"), "long data");
}

TEST(SubrecordSearch, AnExaminedSubrecordRunningPastTheEndFails) {
  const std::string bytes = subrecord("AAAA", "xx") + subrecord("BBBB", "yy", 50);
  ReadStream stream = ReadStream::fromBytes(bytes);
  EXPECT_THROW(GetSpecificData(stream, 0, 1000, "NAME"), ReadError);
  EXPECT_EQ(GetSpecificData(stream, 0, 1000, "AAAA"), "xx");  // found before the bad one
}

TEST(SubrecordSearch, EmptySubrecordGivesItsOffsetAndSizeEight) {
  const std::string bytes = subrecord("AAAA", "") + subrecord("SCRI", "") + std::string(20, 'x');
  ReadStream stream = ReadStream::fromBytes(bytes);
  EXPECT_EQ(GetSpecificData(stream, 0, 100, "SCRI"), "");
  EXPECT_EQ(GetSpecificOffSet(stream, 0, 100, "SCRI"), 8);
  EXPECT_EQ(GetSpecificSize(stream, 0, 100, "SCRI"), 8);
}

TEST(GetSpecificHex, ReadsTheNinthDataByte) {
  std::string data(20, '\0');
  data[8] = '\x7F';
  ReadStream stream = ReadStream::fromBytes(subrecord("BKDT", data));
  EXPECT_EQ(GetSpecificHex(stream, 0, 28, "BKDT"), 0x7F);
  // Fewer than nine data bytes: the byte at offset + 16 lies past the subrecord.
  ReadStream shortOne = ReadStream::fromBytes(subrecord("BKDT", "abc"));
  EXPECT_THROW(GetSpecificHex(shortOne, 0, 11, "BKDT"), ReadError);
}

TEST(SubrecordSearch, ReadsEachExaminedSubrecordBeforeComparingItsTag) {
  // The wanted subrecord's own data runs past the end: not found, failed.
  ReadStream lying = ReadStream::fromBytes(subrecord("NAME", "", 50));
  EXPECT_THROW(GetSpecificData(lying, 0, 8, "NAME"), ReadError);
  EXPECT_THROW(GetSpecificSize(lying, 0, 8, "NAME"), ReadError);
  // GetSpecificHex reads offset + 16 of the subrecord it finds instead of the data: an empty
  // one at the end fails it, while the data searches find the subrecord.
  const std::string bytes = subrecord("AAAA", "") + subrecord("BKDT", "");
  ReadStream stream = ReadStream::fromBytes(bytes);
  EXPECT_EQ(GetSpecificOffSet(stream, 0, 16, "BKDT"), 8);
  EXPECT_THROW(GetSpecificHex(stream, 0, 16, "BKDT"), ReadError);
  // and a data run past the end does not fail it while its byte at offset + 16 is there.
  ReadStream longer = ReadStream::fromBytes(subrecord("AAAA", std::string(9, 'a'), 500));
  EXPECT_EQ(GetSpecificHex(longer, 0, 8, "BKDT"), 0);
  EXPECT_THROW(GetSpecificData(longer, 0, 8, "BKDT"), ReadError);
}

TEST(GetSpecificHex, ReadsTheNinthByteOfNoSubrecordButTheOneFound) {
  // ENAM's byte at offset + 16 lies past the end of the file.
  ReadStream stream = ReadStream::fromBytes(subrecord("NAME", "b") + subrecord("ENAM", "1234567"));
  EXPECT_EQ(GetSpecificHex(stream, 0, 100, "BKDT"), 0);
  EXPECT_THROW(GetSpecificHex(stream, 0, 100, "ENAM"), ReadError);
}

TEST(SubrecordSearch, LengthsWithAFourthByteStepByTheirLowThreeBytes) {
  const std::string bytes = subrecord("AAAA", "xy", 2 | 0xFF000000u) + subrecord("NAME", "n");
  ReadStream stream = ReadStream::fromBytes(bytes);
  EXPECT_EQ(GetSpecificOffSet(stream, 0, 100, "NAME"), 10);
  EXPECT_EQ(GetSpecificSize(stream, 0, 100, "AAAA"), 10);
}

}  // namespace
}  // namespace qs
