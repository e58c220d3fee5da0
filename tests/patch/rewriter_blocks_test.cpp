// The rewrite's writer: bytes copied and bytes taken where they stand, mixed in any order and
// size, reach the file whole and in order, in writes of one block each.
#include "patch/rewriter_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qs {
namespace {

// Keeps each gathered write apart.
class WriteLog final : public OutputFile {
 public:
  void write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    pieces.push_back(1);
  }
  void writeGathered(std::span<const std::string_view> parts) override {
    std::string whole;
    for (const std::string_view part : parts) whole += part;
    writes.push_back(std::move(whole));
    pieces.push_back(parts.size());
  }
  void writeAt(uint64_t, std::string_view) override { ADD_FAILURE() << "writes only append"; }
  uint64_t size() const override {
    uint64_t total = 0;
    for (const std::string& one : writes) total += one.size();
    return total;
  }
  void flush() override {}
  void close() override {}
  void startFlush() override { ++flushesStarted; }

  std::vector<std::string> writes;
  std::vector<size_t> pieces;
  int flushesStarted = 0;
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
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "case " << c);
    // Each piece its own bytes, from a source that outlives the writer.
    std::vector<std::string> sources;
    std::string expected;
    for (size_t k = 0; k < cases[c].size(); ++k) {
      std::string bytes(cases[c][k].size, '\0');
      for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + k) % 26);
      expected += bytes;
      sources.push_back(std::move(bytes));
    }
    WriteLog file;
    BlockWriter writer(file);
    for (size_t k = 0; k < cases[c].size(); ++k) {
      if (cases[c][k].inPlace) {
        writer.appendInPlace(sources[k]);
      } else {
        std::string transient = sources[k];  // gone before the write: the writer must copy it
        writer.append(transient);
        transient.assign(transient.size(), '#');
      }
    }
    writer.finish();
    std::string whole;
    for (size_t w = 0; w < file.writes.size(); ++w) {
      whole += file.writes[w];
      EXPECT_LE(file.pieces[w], kMostPieces);
      EXPECT_LE(file.writes[w].size(), kBlockSize);
      EXPECT_FALSE(file.writes[w].empty());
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

}  // namespace
}  // namespace qs
