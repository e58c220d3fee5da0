#pragma once
// The machine's files for many patches at once, with their folder flushes shared: a patch
// that asks for its folder to be flushed is answered by a flush that began after it asked,
// whoever asked first, so a folder of many modules is flushed a few times, not twice a
// module. A flush's failure reaches every patch it answered. Every other call goes to the
// file system as it is.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_system.h"
#include "platform/wait_lock.h"

namespace qs::cli {

class SharedFolderFlushes final : public FileSystem {
 public:
  explicit SharedFolderFlushes(FileSystem& files) : files_(files) {}

  void flushFolder(const std::string& folder) override;

  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    return files_.openRead(path);
  }
  std::unique_ptr<InputFile> openHeld(const std::string& path) override {
    return files_.openHeld(path);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    return files_.createNew(path);
  }
  bool exists(const std::string& path) override { return files_.exists(path); }
  FileStatus status(const std::string& path) override { return files_.status(path); }
  void remove(const std::string& path) override { files_.remove(path); }
  void replace(const std::string& from, const std::string& to) override {
    files_.replace(from, to);
  }
  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override {
    files_.setTimes(path, lastAccess, lastWrite);
  }
  void setPermissions(const std::string& path, uint32_t permissions) override {
    files_.setPermissions(path, permissions);
  }
  void setOwner(const std::string& path, uint32_t owner, uint32_t group) override {
    files_.setOwner(path, owner, group);
  }
  std::vector<std::string> list(const std::string& folder) override { return files_.list(folder); }
  std::string resolveLinks(const std::string& path) override { return files_.resolveLinks(path); }

 private:
  struct Folder {
    WaitLock lock;
    WaitSignal settled;
    uint64_t asked = 0;  // the last ticket given
    uint64_t done = 0;   // every ticket up to here is answered
    bool running = false;
    // Tickets (after, upTo] that a failed flush answered, and its failure.
    std::vector<std::tuple<uint64_t, uint64_t, std::exception_ptr>> failures;
  };
  Folder& folderOf(const std::string& folder);

  FileSystem& files_;
  WaitLock lock_;
  std::map<std::string, std::unique_ptr<Folder>> folders_;
};

}  // namespace qs::cli
