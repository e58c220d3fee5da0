#pragma once
// A FileSystem that passes every call on to another and counts it, for crash tests: each
// call on the file system or on a file it opened is one step, and the bytes written, read
// and mapped are counted over all files. At a chosen step, or at a chosen written byte (the
// bytes before it reach the file, the rest do not), the process ends by SIGKILL, as a crash
// would end it. A killed process loses nothing that the system already holds, so flushes to
// the disk can be counted without being made, which keeps a test of many kills fast.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace qs::test {

class KillingFileSystem : public FileSystem {
 public:
  explicit KillingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::optional<uint64_t> killAtStep;  // before step N (numbered from 1) runs
  std::optional<uint64_t> killAtByte;  // when the written total would pass N bytes
  bool flushToDisk = true;             // false: flush and flushFolder are steps only

  uint64_t steps = 0;
  uint64_t bytesWritten = 0;
  uint64_t bytesRead = 0;
  uint64_t bytesMapped = 0;

  std::unique_ptr<InputFile> openRead(const std::string& path) override;
  std::unique_ptr<InputFile> openHeld(const std::string& path) override;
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
  std::string resolveLinks(const std::string& path) override;

  // For the wrapped files.
  void step();
  // How many of `count` bytes may be written before the kill; kills when that is 0.
  uint64_t writable(uint64_t count);
  void written(uint64_t count);

 private:
  FileSystem& inner_;
};

}  // namespace qs::test
