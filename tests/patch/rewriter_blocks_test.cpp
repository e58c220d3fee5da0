// The rewrite's writer: bytes copied and bytes taken where they stand, mixed in any order and
// size, reach the file whole and in order, in writes that each end at a block's end.
#include "patch/rewriter_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qs {
namespace {

// Keeps each gathered write apart, and where its places were.
class WriteLog final : public OutputFile {
 public:
  explicit WriteLog(uint64_t start = 0) : start_(start) {}
  void write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    pieces.push_back(1);
    places.emplace_back(1, bytes);
  }
  void writeGathered(std::span<const std::string_view> parts) override {
    std::string whole;
    for (const std::string_view part : parts) whole += part;
    writes.push_back(std::move(whole));
    pieces.push_back(parts.size());
    places.emplace_back(parts.begin(), parts.end());
  }
  void writeAt(uint64_t, std::string_view) override { ADD_FAILURE() << "writes only append"; }
  uint64_t size() const override {
    uint64_t total = start_;
    for (const std::string& one : writes) total += one.size();
    return total;
  }
  void flush() override {}
  void close() override {}
  void startFlush() override { ++flushesStarted; }

  std::vector<std::string> writes;
  std::vector<size_t> pieces;
  std::vector<std::vector<std::string_view>> places;  // valid while the writer's sources are
  int flushesStarted = 0;

 private:
  uint64_t start_;
};

struct Step {
  bool inPlace;
  size_t size;
};

TEST(BlockWriter, MixedPiecesReachTheFileInOrderInWholeBlocks) {
  const size_t block = kBlockSize;
  const std::vector<std::vector<Step>> cases = {
      {},
      {{true, 0}, {false, 0}},
      {{false, 5}, {true, 7}, {false, 3}},
      {{true, block - 1}, {false, 2}, {true, block}},
      {{false, block - 1}, {false, 1}, {false, 1}},
      {{false, block + 3}, {true, 1}},              // a copy larger than the writer holds
      {{true, 3 * block + 5}, {false, block / 2}},  // one range across blocks
      {{false, 10}, {false, block}, {false, 10}},
  };
  // In an empty file and after bytes that the file held already.
  for (size_t c = 0; c < 2 * cases.size(); ++c) {
    const uint64_t start = c < cases.size() ? 0 : 3 * block + 12345;
    const std::vector<Step>& steps = cases[c % cases.size()];
    SCOPED_TRACE(testing::Message() << "case " << c % cases.size() << ", from " << start);
    // Each piece its own bytes, from a source that outlives the writer.
    std::vector<std::string> sources;
    std::string expected;
    for (size_t k = 0; k < steps.size(); ++k) {
      std::string bytes(steps[k].size, '\0');
      for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + k) % 26);
      expected += bytes;
      sources.push_back(std::move(bytes));
    }
    WriteLog file(start);
    BlockWriter writer(file);
    for (size_t k = 0; k < steps.size(); ++k) {
      if (steps[k].inPlace) {
        writer.appendInPlace(sources[k]);
      } else {
        std::string transient = sources[k];  // gone before the write: the writer must copy it
        writer.append(transient);
        transient.assign(transient.size(), '#');
      }
    }
    writer.finish();
    std::string whole;
    uint64_t at = start;
    for (size_t w = 0; w < file.writes.size(); ++w) {
      whole += file.writes[w];
      at += file.writes[w].size();
      EXPECT_LE(file.pieces[w], kMostPieces);
      EXPECT_LE(file.writes[w].size(), kBlockSize);
      EXPECT_FALSE(file.writes[w].empty());
      if (w + 1 < file.writes.size()) {
        EXPECT_EQ(at % kBlockSize, 0u) << "write " << w;
      }
    }
    EXPECT_EQ(whole, expected);
    EXPECT_EQ(writer.written(), expected.size());
  }
}

TEST(BlockWriter, ManySmallPiecesStayWithinOneWritesLimitAndLargeRewritesGoToTheDiskAsTheyGo) {
  std::string source(kBlockSize, 'x');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i % 251);
  WriteLog file;
  BlockWriter writer(file);
  std::string expected;
  // Every other byte: no two pieces follow each other in memory.
  for (size_t i = 0; i < 3 * kMostPieces; ++i) {
    writer.appendInPlace(std::string_view(source).substr(2 * i, 1));
    expected += source[2 * i];
  }
  for (int k = 0; k < 20; ++k) {
    writer.appendInPlace(source);
    expected += source;
  }
  writer.finish();
  std::string whole;
  for (size_t w = 0; w < file.writes.size(); ++w) {
    whole += file.writes[w];
    EXPECT_LE(file.pieces[w], kMostPieces);
  }
  EXPECT_EQ(whole, expected);
  EXPECT_GE(file.flushesStarted, static_cast<int>(expected.size() / kFlushAhead) - 1);
  EXPECT_GT(file.flushesStarted, 0);
}

TEST(BlockWriter, ShortPiecesAreCopiedTogetherAndLongOnesWrittenFromWhereTheyStand) {
  // Books' pieces as the plan gives them: a tag, a length, a header's rest, fields, apart in
  // memory; among them long runs.
  std::string source(4 * kBlockSize, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i % 253);
  const std::string_view from(source);
  WriteLog file;
  BlockWriter writer(file);
  std::string expected;
  std::vector<std::string_view> longRuns;
  size_t at = 0;
  for (int book = 0; book < 3000; ++book) {
    for (const size_t size : {size_t{4}, size_t{4}, size_t{8}, size_t{300}}) {
      const std::string_view piece = from.substr(at, size);
      writer.appendInPlace(piece);
      expected += piece;
      at += size + 1;  // a byte left out: no piece follows another
    }
    if (book % 500 == 0) {
      longRuns.push_back(from.substr(at, kCopiedBelow + 1000));
      writer.appendInPlace(longRuns.back());
      expected += longRuns.back();
      at += longRuns.back().size() + 1;
    }
  }
  writer.finish();
  std::string whole;
  size_t places = 0;
  for (size_t w = 0; w < file.writes.size(); ++w) {
    whole += file.writes[w];
    places += file.pieces[w];
  }
  EXPECT_EQ(whole, expected);
  // Each long run where it stands (unless a block's end cuts it), the rest copied around them.
  size_t straight = 0;
  for (const std::vector<std::string_view>& write : file.places) {
    for (const std::string_view place : write) {
      const bool inSource = place.data() >= from.data() && place.data() < from.data() + from.size();
      if (!inSource) continue;
      EXPECT_GE(place.size(), kCopiedBelow);
      ++straight;
    }
  }
  EXPECT_GE(straight, longRuns.size() - file.writes.size());
  EXPECT_LE(places, file.writes.size() + 2 * longRuns.size());
}

}  // namespace
}  // namespace qs
