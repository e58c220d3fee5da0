#pragma once
// A FileSystem that hands every call on to another one and counts it: each call (on the
// file system or on a file it opened) is one step, numbered from 1, and the bytes written
// are counted across all files. A test makes a chosen step, the write that passes a
// chosen byte count, or any step it picks, fail with FileError; or it acts just before a
// step runs (a crash test ends its child process there).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qs::test {

enum class FileOp {
  kOpenRead,
  kCreateNew,
  kExists,
  kStatus,
  kRemove,
  kReplace,
  kSetLastWrite,
  kSetPermissions,
  kFlushFolder,
  kSetOwner,
  kList,
  kRead,
  kWrite,
  kFlush,
  kClose,
};

struct FileStep {
  uint64_t number = 0;
  FileOp op = FileOp::kOpenRead;
  std::string path;  // for kReplace, the path moved from; `to` is where
  std::string to;
  uint64_t bytes = 0;  // kRead, kWrite: bytes asked for
};

inline constexpr const char* kInjectedFailure = "injected failure";

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  std::optional<uint64_t> failAtStep;
  // The write that would carry the total past this many bytes writes up to it, then
  // fails as a full disk does; every later write fails too.
  std::optional<uint64_t> failAfterBytes;
  std::function<bool(const FileStep&)> failWhen;
  std::function<void(const FileStep&)> beforeStep;

  std::vector<FileStep> steps;  // every step so far, the failed one included
  uint64_t bytesWritten = 0;
  int failures = 0;

  std::unique_ptr<InputFile> openRead(const std::string& path) override;
  std::unique_ptr<InputFile> openHeld(const std::string& path) override;  // a kOpenRead step
  std::unique_ptr<OutputFile> createNew(const std::string& path) override;
  bool exists(const std::string& path) override;
  FileStatus status(const std::string& path) override;
  void remove(const std::string& path) override;
  void replace(const std::string& from, const std::string& to) override;
  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override;
  void setPermissions(const std::string& path, uint32_t permissions) override;
  void flushFolder(const std::string& folder) override;
  void setOwner(const std::string& path, uint32_t owner, uint32_t group) override;
  std::vector<std::string> list(const std::string& folder) override;
  std::string resolveLinks(const std::string& path) override;  // not a step

  // For the wrapped files: records the step and throws when it is to fail.
  void step(FileOp op, const std::string& path, uint64_t bytes = 0, const std::string& to = {});
  // For a write of `count` bytes: how many may go through before the byte limit.
  uint64_t writable(uint64_t count) const;
  void countWritten(uint64_t count) { bytesWritten += count; }
  [[noreturn]] void fail(const std::string& path, const char* reason = kInjectedFailure);

 private:
  FileSystem& inner_;
};

// Whether a step is one of the given operations (for failWhen).
bool isOp(const FileStep& step, std::initializer_list<FileOp> ops);

}  // namespace qs::test
