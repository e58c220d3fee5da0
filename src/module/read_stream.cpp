#include "module/read_stream.h"

#include "platform/file_system.h"

namespace qs {

ReadStream ReadStream::openFile(FileSystem& fileSystem, const std::string& path) {
  std::unique_ptr<InputFile> file;
  try {
    file = fileSystem.openRead(path);
  } catch (const FileError& error) {
    throw OpenError(error.what());
  }
  const uint64_t size = file->size();
  if (size >= static_cast<uint64_t>(kMaxStreamSize)) {
    throw OpenError(path + ": the file is 2 GiB or larger");
  }
  auto bytes = std::make_shared<std::string>();
  bytes->resize(static_cast<size_t>(size));
  try {
    file->readAt(0, bytes->data(), bytes->size());
  } catch (const FileError& error) {
    throw OpenError(error.what());
  }
  ReadStream stream;
  stream.buffer_ = std::move(bytes);
  return stream;
}

ReadStream ReadStream::fromBytes(std::string bytes) {
  ReadStream stream;
  stream.buffer_ = std::make_shared<const std::string>(std::move(bytes));
  return stream;
}

std::string_view ReadStream::read(int64_t count) {
  std::string_view bytes = view(position_, count);
  position_ += count;
  return bytes;
}

std::string_view ReadStream::view(int64_t offset, int64_t count) const {
  if (!holds(offset, count)) {
    throw ReadError("Stream read error");
  }
  return std::string_view(*buffer_).substr(static_cast<size_t>(offset),
                                           static_cast<size_t>(count));
}

}  // namespace qs
