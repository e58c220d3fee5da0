#pragma once
// A FileSystem held in memory, for fast tests and fuzzing of what goes through files.
// Paths are plain keys (folders need not exist); each created file gets a new identity;
// a replace moves an entry in one step; an open input keeps reading the file it opened,
// also after a replace, as on POSIX; openHeld holds a file as a lock would. Writes stamp the file
// with `now`.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace qs::test {

class MemoryFileSystem : public FileSystem {
 public:
  // The time that writes give a file.
  FileTime now{1'000'000'000, 0};

  void put(const std::string& path, std::string bytes, FileTime lastWrite = {1'000'000'000, 0},
           uint32_t permissions = 0644);
  std::optional<std::string> bytes(const std::string& path) const;
  std::vector<std::string> paths() const;  // in key order
  int folderFlushes = 0;
  // A file system that refuses locks: openHeld then holds nothing, as on POSIX with ENOLCK.
  bool refusesLocks = false;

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
  std::vector<std::string> list(const std::string& folder) override;  // keys below `folder`

  struct Node {
    std::string bytes;
    FileTime lastWrite;
    FileTime lastAccess;
    // Moved by every write and attribute change, as the system's status-change time is.
    uint64_t changes = 0;
    uint32_t permissions = 0644;
    uint64_t identity = 0;
    bool held = false;  // by an openHeld input that is still open
  };

 private:
  Node& node(const std::string& path);
  std::map<std::string, std::shared_ptr<Node>> files_;
  uint64_t nextIdentity_ = 1;
};

}  // namespace qs::test
