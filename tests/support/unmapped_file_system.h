/*
 * Passes file operations on to the system's file system, but wraps each file opened for reading in
 * an Input that can report a chosen size. The wrapper hands its reads to the real file, so only
 * the reported size can differ from what is on disk. Files being written are returned unwrapped.
 */
#pragma once
// The machine's files, except that nothing is mapped: streams take the read path that
// platforms without mapping use. `reportedSize` makes every opened file claim a size.

#include <optional>

#include "platform/file_system.h"

namespace qs::test {

// Changes reach the real disk: remove, replace and the setters act on the paths they are given, so
// a test should pass paths in a folder of its own.
class UnmappedFileSystem : public FileSystem {
 public:
  explicit UnmappedFileSystem(std::optional<uint64_t> reportedSize = std::nullopt)
      : reportedSize_(reportedSize) {}

  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    // The Input owns the system's file and holds its own copy of the size, so it does not refer
    // back to this object.
    return std::make_unique<Input>(systemFileSystem().openRead(path), reportedSize_);
  }
  std::unique_ptr<InputFile> openHeld(const std::string& path) override {
    return std::make_unique<Input>(systemFileSystem().openHeld(path), reportedSize_);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    return systemFileSystem().createNew(path);
  }
  bool exists(const std::string& path) override { return systemFileSystem().exists(path); }
  // Not affected by reportedSize, which only opened files claim.
  FileStatus status(const std::string& path) override { return systemFileSystem().status(path); }
  void remove(const std::string& path) override { systemFileSystem().remove(path); }
  void replace(const std::string& from, const std::string& to) override {
    systemFileSystem().replace(from, to);
  }
  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override {
    systemFileSystem().setTimes(path, lastAccess, lastWrite);
  }
  void setPermissions(const std::string& path, uint32_t permissions) override {
    systemFileSystem().setPermissions(path, permissions);
  }
  void flushFolder(const std::string& folder) override { systemFileSystem().flushFolder(folder); }
  void setOwner(const std::string& path, uint32_t owner, uint32_t group) override {
    systemFileSystem().setOwner(path, owner, group);
  }
  std::vector<std::string> list(const std::string& folder) override {
    return systemFileSystem().list(folder);
  }
  std::string resolveLinks(const std::string& path) override {
    return systemFileSystem().resolveLinks(path);
  }

 private:
  class Input : public InputFile {
   public:
    Input(std::unique_ptr<InputFile> file, std::optional<uint64_t> reportedSize)
        : file_(std::move(file)), reportedSize_(reportedSize) {}
    // A reported size of 0 is a claim like any other; only nullopt gives the real size. The real
    // file is asked in both cases, because value_or's argument is evaluated first.
    uint64_t size() const override { return reportedSize_.value_or(file_->size()); }
    std::optional<FileIdentity> identity() const override { return file_->identity(); }
    bool blocksReplace() const override { return file_->blocksReplace(); }
    bool isHeld() const override { return file_->isHeld(); }
    // The range is not checked against the claimed size. If a 10-byte file claims 100, a read at
    // offset 50 goes to the real file, which has nothing there.
    void readAt(uint64_t offset, char* destination, size_t count) override {
      file_->readAt(offset, destination, count);
    }

   private:
    std::unique_ptr<InputFile> file_;
    std::optional<uint64_t> reportedSize_;
  };

  std::optional<uint64_t> reportedSize_;
};

}  // namespace qs::test
