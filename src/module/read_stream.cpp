#include "module/read_stream.h"

#include <algorithm>
#include <thread>

#include "platform/file_system.h"

namespace qs {

namespace {

// Copies from this size on are given back on a thread of their own.
constexpr size_t kReleasedAside = size_t{64} << 20;

// Below this a module is read in one call rather than mapped: a mapping costs two more
// calls and a fault or two, more than copying a few pages, and a copy this small comes from
// the heap without a mapping of its own.
constexpr uint64_t kReadRatherThanMap = uint64_t{64} << 10;

// A copy read from the file, owned together with the view that the stream hands out.
struct ReadCopy {
  std::unique_ptr<char[]> data;
  std::string_view view;
  ReadCopy() = default;
  ReadCopy(const ReadCopy&) = delete;
  ReadCopy& operator=(const ReadCopy&) = delete;
  ~ReadCopy() {
    // Giving back the pages of a large copy takes tens of milliseconds (300 MB: 30-45 ms
    // under Wine), which the window that lets the module go would spend without answering.
    if (view.size() < kReleasedAside) return;
    try {
      std::thread([gone = std::move(data)] {}).detach();
    } catch (...) {
      // No thread: the copy goes here, as a small one does.
    }
  }
};

SharedBytes readWhole(InputFile& file, size_t size,
                      const std::function<void(int64_t, int64_t)>& read) {
  auto copy = std::make_shared<ReadCopy>();
  // Left uninitialised: every byte is overwritten by the read.
  copy->data = std::make_unique_for_overwrite<char[]>(size);
  const auto total = static_cast<int64_t>(size);
  if (read) read(0, total);
  for (size_t at = 0; at < size; at += kReadBlockBytes) {
    const size_t piece = std::min(kReadBlockBytes, size - at);
    file.readAt(at, copy->data.get() + at, piece);
    if (read) read(static_cast<int64_t>(at + piece), total);
  }
  copy->view = std::string_view(copy->data.get(), size);
  return SharedBytes(copy, &copy->view);
}

}  // namespace

ReadStream ReadStream::openFile(FileSystem& fileSystem, const std::string& path,
                                const std::function<void(int64_t, int64_t)>& read,
                                uint64_t largest) {
  try {
    const std::unique_ptr<InputFile> file = fileSystem.openRead(path);
    const uint64_t size = file->size();
    if (size > largest) return {};
    if (size >= static_cast<uint64_t>(kMaxStreamSize)) {
      throw OpenError(path + ": the file is 2 GiB or larger");
    }
    SharedBytes bytes = size < kReadRatherThanMap ? nullptr : file->map();
    if (!bytes || bytes->size() != size) bytes = readWhole(*file, static_cast<size_t>(size), read);
    return ReadStream(std::move(bytes));
  } catch (const FileError& error) {
    throw OpenError(error.what());
  }
}

ReadStream ReadStream::fromBytes(std::string bytes) {
  auto owned = std::make_shared<std::pair<std::string, std::string_view>>(std::move(bytes), "");
  owned->second = owned->first;
  return ReadStream(SharedBytes(owned, &owned->second));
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
  return bytes_.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
}

}  // namespace qs
