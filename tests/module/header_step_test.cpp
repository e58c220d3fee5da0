// The one check between a length field and the bytes: at the last byte, one past it, and
// with the largest length a field gives, near the end of the bytes and past it.
#include "module/header_step.h"

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

std::string header(std::string_view tag, uint32_t length) {
  std::string bytes(tag);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(length >> (8 * i)));
  return bytes;
}

TEST(HeaderStep, ReadsAHeaderOnlyWhereItLiesAndTellsWhetherItsDataDoes) {
  struct Case {
    const char* what;
    std::string bytes;
    int64_t at;
    int64_t end;
    bool read;
    bool whole;
    int32_t length;
  };
  const std::string four = header("NAME", 4) + "abcd";
  const std::string longest = header("TEXT", 0xFFFFFFFF) + "xy";
  const Case cases[] = {
      {"whole, ending at the end", four, 0, 12, true, true, 4},
      {"data one byte short", four, 0, 11, true, false, 4},
      {"header one byte short", four, 0, 7, false, false, 0},
      {"at the end", four, 12, 12, false, false, 0},
      {"past the end", four, 20, 12, false, false, 0},
      {"the largest length, 24 bits of it", longest, 0, 10, true, false, 0xFFFFFF},
      {"an empty subrecord", header("SCRI", 0), 0, 8, true, true, 0},
  };
  for (const Case& c : cases) {
    const SubrecordStep step = subrecordAt(c.bytes, c.at, c.end);
    EXPECT_EQ(step.read(), c.read) << c.what;
    EXPECT_EQ(step.whole(c.end), c.whole) << c.what;
    EXPECT_EQ(step.length, c.length) << c.what;
    if (step.read()) {
      EXPECT_EQ(step.next(), c.at + 8 + c.length) << c.what;
    }
  }
}

TEST(HeaderStep, ARecordStepsPastItsSixteenByteHeader) {
  const std::string bytes = header("BOOK", 3) + std::string(8, '\0') + "abc";
  const RecordStep record = recordAt(bytes, 0);
  ASSERT_TRUE(record.read());
  EXPECT_EQ(record.tag(), "BOOK");
  EXPECT_TRUE(record.whole(static_cast<int64_t>(bytes.size())));
  EXPECT_FALSE(record.whole(static_cast<int64_t>(bytes.size()) - 1));
  EXPECT_EQ(record.next(), 19);
  // Tag and length in the file, the rest of the header not.
  const RecordStep cut = recordAt(std::string_view(bytes).substr(0, 10), 0);
  EXPECT_TRUE(cut.read());
  EXPECT_FALSE(cut.reaches(kRecordHeaderSize, 10));
}

}  // namespace
}  // namespace qs
