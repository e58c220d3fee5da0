/*
 * Gathers byte ranges into block-sized writes and serves reads from a buffered window. The writer
 * collects views, of the caller's memory or of its own copies, and writes them out at each block
 * boundary of the output file; a last partial block waits for finish. The reader checks a range
 * against the file's size, then reloads its window only when the range is not wholly inside it.
 */
#include "patch/rewriter_blocks.h"

#include <algorithm>

#include "patch/rewriter_layout.h"
#include "platform/file_system.h"

namespace qs {

// A file that already holds 1.5 MiB gets a first block of 0.5 MiB, so later ones start on a
// boundary.
BlockWriter::BlockWriter(OutputFile& file)
    : file_(file), room_(kBlockSize - static_cast<size_t>(file.size() % kBlockSize)) {
  copies_.reserve(kBlockSize);
}

void BlockWriter::append(std::string_view bytes) {
  add(bytes, Keep::kCopy);
}

void BlockWriter::appendInPlace(std::string_view bytes) {
  add(bytes, Keep::kInPlace);
}

void BlockWriter::add(std::string_view bytes, Keep keep) {
  written_ += bytes.size();
  while (!bytes.empty()) {
    // No more than the block has room for: copies_ then never outgrows its capacity.
    std::string_view piece = bytes.substr(0, std::min(bytes.size(), room_));
    bytes.remove_prefix(piece.size());
    // Compared before any copying: a short piece that continues the last one in the caller's
    // memory can stay there and lengthen it.
    const bool follows =
        !pieces_.empty() && pieces_.back().data() + pieces_.back().size() == piece.data();
    if (keep == Keep::kCopy || (piece.size() < kCopiedBelow && !follows)) {
      const size_t at = copies_.size();
      copies_.append(piece);
      // Now a view into copies_, so consecutive copies adjoin and merge below: 100 bytes, then
      // 200, become one piece of 300.
      piece = std::string_view(copies_).substr(at);
    }
    // Ranges that follow each other in memory go out as one.
    if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == piece.data()) {
      pieces_.back() =
          std::string_view(pieces_.back().data(), pieces_.back().size() + piece.size());
    } else {
      pieces_.push_back(piece);
    }
    room_ -= piece.size();
    if (room_ == 0) {
      writeBlock();
      room_ = kBlockSize;
    }
  }
}

void BlockWriter::writeBlock() {
  if (pieces_.empty()) return;
  for (const std::string_view piece : pieces_) unstarted_ += piece.size();
  // Must come before the clears, since pieces may point into copies_.
  file_.writeGathered(pieces_);
  pieces_.clear();
  copies_.clear();
  // Sent to the disk as it goes, the file's flush at the end finds little left to wait for.
  if (unstarted_ >= kFlushAhead) {
    file_.startFlush();
    unstarted_ = 0;
  }
}

void BlockWriter::finish() {
  writeBlock();
}

BlockReader::BlockReader(InputFile& file, std::string name)
    : file_(file), name_(std::move(name)), fileSize_(file.size()) {}

void BlockReader::load(int64_t offset, int64_t wanted) {
  const auto start = static_cast<uint64_t>(offset);
  // At least a block, cut at the file's end; read has already checked the range, so the
  // subtraction cannot wrap.
  const size_t count = static_cast<size_t>(std::min<uint64_t>(
      std::max<uint64_t>(kBlockSize, static_cast<uint64_t>(wanted)), fileSize_ - start));
  window_.resize(count);
  windowStart_ = offset;
  file_.readAt(start, window_.data(), count);
}

std::string_view BlockReader::read(int64_t offset, int64_t size) {
  // Subtraction form: no sum of untrusted sizes can overflow.
  if (offset < 0 || size < 0 || static_cast<uint64_t>(offset) > fileSize_ ||
      static_cast<uint64_t>(size) > fileSize_ - static_cast<uint64_t>(offset)) {
    throw PatchError(std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                     " run past the end of " + name_);
  }
  if (size == 0) return {};
  const int64_t windowEnd = windowStart_ + static_cast<int64_t>(window_.size());
  // With a window of 0 to 1048576, 100 bytes at 1048500 find only 76 there, so the window restarts
  // at 1048500.
  if (offset < windowStart_ || size > windowEnd - offset) load(offset, size);
  return std::string_view(window_).substr(static_cast<size_t>(offset - windowStart_),
                                          static_cast<size_t>(size));
}

void BlockReader::copy(int64_t offset, int64_t size, BlockWriter& to) {
  while (size > 0) {
    const int64_t part = std::min<int64_t>(size, static_cast<int64_t>(kBlockSize));
    // Copied, because the next read may overwrite the window.
    to.append(read(offset, part));
    offset += part;
    size -= part;
  }
}

uint64_t copyWhole(InputFile& from, OutputFile& to) {
  const uint64_t size = from.size();
  std::string block(static_cast<size_t>(std::min<uint64_t>(kBlockSize, size)), '\0');
  uint64_t done = 0;
  while (done < size) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(kBlockSize, size - done));
    from.readAt(done, block.data(), part);
    to.write(std::string_view(block).substr(0, part));
    done += part;
  }
  return done;
}

}  // namespace qs
