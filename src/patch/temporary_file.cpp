#include "patch/temporary_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "platform/path.h"

namespace qs {

namespace {

constexpr int kNameAttempts = 16;

// Names another run does not guess: the system's entropy, mixed with the clock and a count
// for systems whose random device repeats itself (and for forked processes).
std::string randomPart(size_t length) {
  static std::atomic<uint64_t> count{0};
  std::random_device device;
  uint64_t value = (uint64_t{device()} << 32) ^ device();
  value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  value ^= (++count) * 0x9E3779B97F4A7C15u;
  value ^= reinterpret_cast<uintptr_t>(&value);  // NOLINT(performance-no-int-to-ptr)
  std::string digits(length, '0');
  for (size_t i = 0; i < length; ++i) {
    digits[i] = "0123456789abcdef"[(value >> (4 * i)) & 0xF];
  }
  return digits;
}

size_t tailLength(size_t digits, std::string_view kind) {
  return 1 + digits + 1 + kind.size() + kTemporaryEnd.size();
}

// FNV-1a: the same on every platform and in every run.
uint64_t nameHash(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace

std::string temporaryStem(std::string_view moduleName, std::string_view kind) {
  if (moduleName.size() + tailLength(kTemporaryFewestDigits, kind) <= kLongestFileName) {
    return std::string(moduleName);
  }
  std::string stem = ".qs";
  const uint64_t hash = nameHash(moduleName);
  for (int shift = 60; shift >= 0; shift -= 4) stem += "0123456789abcdef"[(hash >> shift) & 0xF];
  return stem;
}

void removeQuietly(FileSystem& fileSystem, const std::string& path) {
  try {
    fileSystem.remove(path);
  } catch (const FileError&) {
  }
}

OwnTemporary::OwnTemporary(FileSystem& fileSystem, const std::string& target, std::string_view kind)
    : fileSystem_(fileSystem) {
  const std::string stem = temporaryStem(fileNamePart(target), kind);
  const size_t room =
      kLongestFileName - std::min(kLongestFileName, stem.size() + tailLength(0, kind));
  const size_t digits = std::min(kTemporaryRandomDigits, room);
  const std::string start = std::string(folderPart(target)) + stem + ".";
  for (int attempt = 1;; ++attempt) {
    path_ = start + randomPart(digits) + "." + std::string(kind) + std::string(kTemporaryEnd);
    try {
      file_ = fileSystem.createNew(path_);
      break;
    } catch (const NameTaken&) {
      if (attempt == kNameAttempts) throw;
    }
  }
  try {
    const std::optional<FileIdentity> identity = file_->identity();
    identity_ = identity ? *identity : fileSystem.status(path_).identity;
  } catch (...) {
    file_.reset();
    removeQuietly(fileSystem, path_);
    throw;
  }
}

OwnTemporary::~OwnTemporary() {
  if (moved_) return;
  file_.reset();
  try {
    if (fileSystem_.status(path_).identity == identity_) fileSystem_.remove(path_);
  } catch (const FileError&) {
  }
}

void OwnTemporary::takeAttributes(const FileStatus& like) {
  check();
  try {
    fileSystem_.setOwner(path_, like.owner, like.group);
  } catch (const FileError&) {
    // Neither is ours to give: the run's own stay.
  }
  try {
    fileSystem_.setPermissions(path_, like.permissions);
  } catch (const NotSupported&) {
    // A file system without mode bits (some FUSE ones) gives every file the same.
  }
  // Classic load order sorts by this time; keep it to the last nanosecond kept. Read back:
  // some file systems (FUSE ones among them) stamp the current time instead.
  fileSystem_.setTimes(path_, like.lastAccess, like.lastWrite);
  if (fileSystem_.status(path_).lastWrite != like.lastWrite) {
    throw FileError(path_,
                    "the file system did not keep the file's last-write time, on which the "
                    "load order rests");
  }
}

void OwnTemporary::moveOver(const std::string& to) {
  check();
  fileSystem_.replace(path_, to);
  moved_ = true;
}

void OwnTemporary::check() {
  if (fileSystem_.status(path_).identity != identity_) {
    throw FileError(path_, "another program replaced this temporary file");
  }
}

}  // namespace qs
