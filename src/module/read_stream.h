#pragma once
// ReadStream: the read-only view of one file that the behaviour calls ModuleStream.
// The whole file is taken into memory at once (mapped where the platform can, read
// in one call elsewhere); tables keep views into those bytes after the stream is
// closed, so the file itself is never held open.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/shared_bytes.h"

namespace qs {

class FileSystem;

// A read asked for more bytes than the stream holds.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened as a stream (missing, no access, 2 GiB or more).
class OpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Offsets are 32-bit in the format; anything from here on cannot be addressed.
inline constexpr int64_t kMaxStreamSize = int64_t{1} << 31;

// A file that is read rather than mapped is read in blocks of this size.
inline constexpr size_t kReadBlockBytes = size_t{1} << 20;

class ReadStream {
 public:
  ReadStream() = default;  // closed
  // `read`, where given, hears of a file that is read rather than mapped: 0 bytes done
  // before its first block, then the bytes done after each block. A file larger than
  // `largest` is left unread: the stream comes back closed.
  static ReadStream openFile(FileSystem& fileSystem, const std::string& path,
                             const std::function<void(int64_t done, int64_t size)>& read = {},
                             uint64_t largest = UINT64_MAX);
  static ReadStream fromBytes(std::string bytes);

  bool isOpen() const { return buffer_ != nullptr; }
  // Closing a closed stream does nothing.
  void close() {
    buffer_.reset();
    bytes_ = {};
    position_ = 0;
  }

  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  int64_t position() const { return position_; }
  void seek(int64_t position) { position_ = position; }  // past the end is no error by itself

  // Every byte of the stream; empty when it is closed.
  std::string_view bytes() const { return bytes_; }

  // Exactly `count` bytes from the position, which moves past them.
  std::string_view read(int64_t count);
  // Exactly `count` bytes at `offset`; the position is left alone.
  std::string_view view(int64_t offset, int64_t count) const;
  // Whether `count` bytes at `offset` lie inside the stream.
  bool holds(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= size() && count <= size() - offset;
  }

  // The owner of every view handed out; keep it to keep them valid.
  const SharedBytes& buffer() const { return buffer_; }

 private:
  explicit ReadStream(SharedBytes buffer) : buffer_(std::move(buffer)), bytes_(*buffer_) {}

  SharedBytes buffer_;
  std::string_view bytes_;  // *buffer_, or empty when closed
  int64_t position_ = 0;
};

}  // namespace qs
