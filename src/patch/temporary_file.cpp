#include "patch/temporary_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace qs {

namespace {

constexpr int kNameAttempts = 16;

// Names another run does not guess: the system's entropy, mixed with the clock and a count
// for systems whose random device repeats itself (and for forked processes).
std::string randomPart() {
  static std::atomic<uint64_t> count{0};
  std::random_device device;
  uint64_t value = (uint64_t{device()} << 32) ^ device();
  value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  value ^= (++count) * 0x9E3779B97F4A7C15u;
  value ^= reinterpret_cast<uintptr_t>(&value);  // NOLINT(performance-no-int-to-ptr)
  std::string digits(kTemporaryRandomDigits, '0');
  for (size_t i = 0; i < kTemporaryRandomDigits; ++i) {
    digits[i] = "0123456789abcdef"[(value >> (4 * i)) & 0xF];
  }
  return digits;
}

}  // namespace

void removeQuietly(FileSystem& fileSystem, const std::string& path) {
  try {
    fileSystem.remove(path);
  } catch (const FileError&) {
  }
}

OwnTemporary::OwnTemporary(FileSystem& fileSystem, const std::string& target, std::string_view kind)
    : fileSystem_(fileSystem) {
  for (int attempt = 1;; ++attempt) {
    path_ = target + "." + randomPart() + "." + std::string(kind) + std::string(kTemporaryEnd);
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
    // Not ours to give (a run that is not root): the run's own stays.
  }
  fileSystem_.setPermissions(path_, like.permissions);
  // Classic load order sorts by this time; keep it to the last nanosecond kept.
  fileSystem_.setLastWrite(path_, like.lastWrite);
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
