#include "patch/rewriter_blocks.h"

#include <algorithm>

#include "patch/rewriter_layout.h"
#include "platform/file_system.h"

namespace qs {

BlockWriter::BlockWriter(OutputFile& file) : file_(file) {
  buffer_.reserve(kBlockSize);
}

void BlockWriter::append(std::string_view bytes) {
  written_ += bytes.size();
  if (buffer_.size() + bytes.size() < kBlockSize) {
    buffer_.append(bytes);
    return;
  }
  const size_t fill = kBlockSize - buffer_.size();
  buffer_.append(bytes.substr(0, fill));
  file_.write(buffer_);
  buffer_.clear();
  bytes.remove_prefix(fill);
  while (bytes.size() >= kBlockSize) {
    file_.write(bytes.substr(0, kBlockSize));
    bytes.remove_prefix(kBlockSize);
  }
  buffer_.append(bytes);
}

void BlockWriter::finish() {
  if (buffer_.empty()) return;
  file_.write(buffer_);
  buffer_.clear();
}

BlockReader::BlockReader(InputFile& file, std::string name)
    : file_(file), name_(std::move(name)), fileSize_(file.size()) {}

void BlockReader::load(int64_t offset, int64_t wanted) {
  const auto start = static_cast<uint64_t>(offset);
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
  if (offset < windowStart_ || size > windowEnd - offset) load(offset, size);
  return std::string_view(window_).substr(static_cast<size_t>(offset - windowStart_),
                                          static_cast<size_t>(size));
}

void BlockReader::copy(int64_t offset, int64_t size, BlockWriter& to) {
  while (size > 0) {
    const int64_t part = std::min<int64_t>(size, static_cast<int64_t>(kBlockSize));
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
