#pragma once
// Byte ranges moved from input files to one output file in 1 MiB blocks: a file is never
// held whole, and the many small pieces of a rewrite cost no system call each.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class InputFile;
class OutputFile;

inline constexpr size_t kBlockSize = size_t{1} << 20;
inline constexpr size_t kFlushAhead = size_t{8} << 20;
inline constexpr size_t kMostPieces = 1024;  // in one gathered write
// The kernel's write pays for each place it gathers from about what copying this many bytes
// costs, so shorter pieces are copied together first.
inline constexpr size_t kCopiedBelow = size_t{4} << 10;
// Pieces kept in place are that long at least, the copies between them one place each.
static_assert(2 * (kBlockSize / kCopiedBelow) + 1 <= kMostPieces);

// Appends to an output file in blocks that start and end at multiples of the block size in
// the file (the file cache then takes each in one large page), each one write gathered from
// at most kMostPieces places: long pieces where they stand, short ones copied together.
// `finish` writes the rest. Bytes not yet finished are lost when the writer goes away.
class BlockWriter {
 public:
  explicit BlockWriter(OutputFile& file);
  // Copies the bytes.
  void append(std::string_view bytes);
  // Takes the bytes where they stand: they must stay there, unchanged, until `finish`.
  void appendInPlace(std::string_view bytes);
  void finish();
  uint64_t written() const { return written_; }  // appended so far

 private:
  enum class Keep : uint8_t { kCopy, kInPlace };
  void add(std::string_view bytes, Keep keep);
  void writeBlock();
  OutputFile& file_;
  std::string copies_;  // never grows past its first capacity: pieces_ point into it
  std::vector<std::string_view> pieces_;
  size_t room_;  // bytes left before the block's end in the file
  uint64_t written_ = 0;
  uint64_t unstarted_ = 0;  // written since the last startFlush
};

// Reads an input file through one block-sized window that moves forward with the reads.
class BlockReader {
 public:
  // `name` says which file a range runs past the end of.
  BlockReader(InputFile& file, std::string name);
  // Appends `size` bytes at `offset`; throws PatchError when the file holds fewer.
  void copy(int64_t offset, int64_t size, BlockWriter& to);
  // The `size` bytes at `offset`, valid until the next call.
  std::string_view read(int64_t offset, int64_t size);

 private:
  void load(int64_t offset, int64_t wanted);
  InputFile& file_;
  std::string name_;
  uint64_t fileSize_;
  std::string window_;
  int64_t windowStart_ = 0;
};

// Copies a whole file in blocks and returns the number of bytes copied.
uint64_t copyWhole(InputFile& from, OutputFile& to);

}  // namespace qs
