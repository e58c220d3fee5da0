// The record chain found in pieces against the chain followed one record after another:
// the same places and the same cut, wherever the pieces begin and whatever their guesses
// land on.
#include "module/record_chain.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "module/record_access.h"
#include "support/module_writer.h"
#include "support/random_module.h"

namespace qs {
namespace {

using test::record;
using test::subrecord;

RecordChain chainInTurn(std::string_view bytes) {
  RecordChain chain;
  const auto size = static_cast<int64_t>(bytes.size());
  for (int64_t p = 0; p < size;) {
    if (size - p < 8) {
      chain.cut = true;
      break;
    }
    const auto at = static_cast<size_t>(p);
    const auto length = static_cast<uint32_t>(lengthField(bytes.substr(at + 4, 4)));
    chain.places.push_back({static_cast<uint32_t>(p),
                            length | (bytes.substr(at, 4) == "BOOK" ? RecordPlace::kBookMark : 0)});
    p += length + 16;
  }
  return chain;
}

// Also that the caller is told, on its own thread only, at least once for each piece the
// chain has a record in.
void expectSameChain(const std::string& bytes, size_t pieceBytes, const std::string& label) {
  const RecordChain expected = chainInTurn(bytes);
  size_t told = 0;
  size_t toldElsewhere = 0;
  const std::thread::id caller = std::this_thread::get_id();
  const RecordChain found = followRecordChain(
      bytes, pieceBytes, [&] { ++(std::this_thread::get_id() == caller ? told : toldElsewhere); });
  EXPECT_EQ(found.places, expected.places) << label << ", pieces of " << pieceBytes;
  EXPECT_EQ(found.cut, expected.cut) << label << ", pieces of " << pieceBytes;
  std::set<size_t> entered;
  for (const RecordPlace& place : expected.places) entered.insert(place.offset / pieceBytes);
  EXPECT_GE(told, entered.size()) << label << ", pieces of " << pieceBytes;
  EXPECT_EQ(toldElsewhere, 0u) << label << ", pieces of " << pieceBytes;
}

TEST(RecordChain, AgreesOnRandomModulesInPiecesOfEverySize) {
  test::RandomModuleShape shape;
  shape.maxRecords = 60;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string bytes = test::RandomModule(seed, shape).module();
    for (const size_t pieceBytes : {size_t{1}, size_t{16}, size_t{97}, size_t{1000}}) {
      expectSameChain(bytes, pieceBytes, "seed " + std::to_string(seed));
    }
    if (HasFailure()) return;
  }
}

TEST(RecordChain, AGuessThatLandsOnRecordsInsideATextCostsNoPlace) {
  // A book whose text holds what looks like four records of its own, then a real record.
  std::string fakes;
  for (int i = 0; i < 4; ++i) fakes += record("FAKE", "");
  test::Book book;
  book.text = "before " + fakes + "after, with more text behind it";
  const std::string front = test::headerRecord();
  const std::string bytes = front + test::bookRecord(book) +
                            record("MISC", subrecord("NAME", test::z("misc"))) +
                            record("NPC_", subrecord("NAME", test::z("npc")));
  const size_t fakeAt = bytes.find("FAKE");
  ASSERT_NE(fakeAt, std::string::npos);
  // Pieces that begin on the fakes, just before them and inside them.
  for (size_t pieceBytes = fakeAt - 8; pieceBytes <= fakeAt + 1; ++pieceBytes) {
    expectSameChain(bytes, pieceBytes, "fakes at " + std::to_string(fakeAt));
  }
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    expectSameChain(bytes.substr(0, cut), fakeAt, "cut at " + std::to_string(cut));
  }
}

TEST(RecordChain, ARecordLongerThanManyPiecesIsFollowedOverThem) {
  const std::string big = record("LAND", subrecord("VHGT", std::string(5000, 'X')));
  const std::string bytes = test::headerRecord() + big + record("MISC", "") + big;
  for (const size_t pieceBytes : {size_t{64}, size_t{1000}, size_t{4999}}) {
    expectSameChain(bytes, pieceBytes, "long records");
  }
  // Pieces too long to be searched through for a start: those inside a record stay empty.
  const std::string huge = record("LAND", subrecord("VHGT", std::string(700'000, 'x')));
  const std::string hugeBytes = test::headerRecord() + huge + record("MISC", "") + huge +
                                record("NPC_", subrecord("NAME", test::z("npc")));
  for (const size_t pieceBytes : {size_t{300'000}, size_t{1'000'000}}) {
    expectSameChain(hugeBytes, pieceBytes, "huge records");
  }
}

TEST(RecordChain, EmptyAndShortFiles) {
  for (const char* bytes : {"", "T", "TES3\x01\x00\x00", "TES3\x00\x00\x00\x00"}) {
    expectSameChain(bytes, 1, "short file");
  }
}

// One group of pieces, which the calling thread follows itself: it is told as it goes, not
// only between pieces. In many groups of long pieces, which helpers follow too, it is told
// on its own thread only.
TEST(RecordChain, TheCallerIsToldWhileItFollowsPiecesItself) {
  std::string bytes;
  while (bytes.size() < (size_t{1} << 20)) bytes += record("MISC", subrecord("NAME", "x"));
  size_t told = 0;
  const RecordChain found = followRecordChain(bytes, bytes.size(), [&told] { ++told; });
  // About 1 MiB in records of 25 bytes, one piece: 41,943 records, one call per 1,024.
  EXPECT_EQ(found.places.size(), chainInTurn(bytes).places.size());
  EXPECT_GE(told, found.places.size() / 1024);
  expectSameChain(bytes, size_t{32} << 10, "records of 25 bytes");
}

}  // namespace
}  // namespace qs
