#pragma once
// Byte ranges moved from input files to one output file through 1 MiB blocks: a file is
// never held whole, and the many small pieces of a rewrite cost no system call each.

#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

class InputFile;
class OutputFile;

inline constexpr size_t kBlockSize = size_t{1} << 20;

// Appends to an output file in whole blocks; `finish` writes the rest. Bytes not yet
// finished are lost when the writer goes away.
class BlockWriter {
 public:
  explicit BlockWriter(OutputFile& file);
  void append(std::string_view bytes);
  void finish();
  uint64_t written() const { return written_; }  // appended so far

 private:
  OutputFile& file_;
  std::string buffer_;
  uint64_t written_ = 0;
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
