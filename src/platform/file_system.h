#pragma once
// The file operations the program needs, behind one interface so that tests can
// count, fail or stop them (fault injection, crash tests, in-memory fuzzing).
// Every failure throws FileError carrying the system's reason.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_bytes.h"
#include "platform/this_system.h"

namespace qs {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // the whole text is the reason
  FileError(const std::string& path, const std::string& reason)
      : std::runtime_error(path + ": " + reason), reason_(reason) {}
  // The system's reason without the path, for messages that name the file themselves.
  std::string reason() const { return reason_.empty() ? std::string(what()) : reason_; }

 private:
  std::string reason_;
};

// Another program holds the file (its lock, or on Windows an open that shares nothing).
class FileBusy : public FileError {
 public:
  using FileError::FileError;
};

// createNew met a name that something (a file, a folder, a dangling link) already has.
class NameTaken : public FileError {
 public:
  using FileError::FileError;
};

// The file system does not implement the call at all (ENOSYS, EOPNOTSUPP).
class NotSupported : public FileError {
 public:
  using FileError::FileError;
};

// The reason a file that is not a regular file (a folder, a FIFO, a device) is refused with.
inline constexpr std::string_view kNotRegularFile = "is not a regular file";

// Last-write time with the precision the file system keeps (nanoseconds on Linux,
// 100 ns ticks on Windows).
struct FileTime {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// What identifies one file whatever path names it (device and inode, or volume
// serial and file index on Windows).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
  uint64_t size = 0;
  FileTime lastWrite;
  FileTime lastAccess;
  // When the file's bytes or attributes last changed (POSIX ctime, Windows' change time).
  // No program can set it back: a rewrite in place that restores the size and the last-write
  // time still moves it.
  FileTime statusChange;
  uint32_t permissions = 0;  // POSIX mode bits; ignored on Windows
  FileIdentity identity;
  bool isDirectory = false;
  bool isRegular = true;
  uint64_t linkCount = 1;  // names of the file (hard links)
  uint32_t owner = 0;      // POSIX user and group; ignored on Windows
  uint32_t group = 0;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly `count` bytes at `offset`; throws FileError when the file holds fewer.
  virtual void readAt(uint64_t offset, char* destination, size_t count) = 0;
  // The whole file as read-only memory without copying it, or null where it is not mapped
  // (the caller reads it then). On Windows a file with a view cannot be replaced or cut
  // short while the view lives; replace() turns the views of its target into copies first.
  virtual SharedBytes map() { return nullptr; }
  // The file this handle has open, where the platform tells.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
  // Whether the open handle keeps the file's name from being replaced (Windows' unshared
  // open): then it has to go before a replace of the file.
  virtual bool blocksReplace() const { return false; }
  // Whether openHeld took a hold that other runs honour: false for openRead, and where the
  // file system refuses locks (ENOLCK on some FUSE and network shares).
  virtual bool isHeld() const { return false; }
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void write(std::string_view bytes) = 0;  // appends
  // Appends the pieces in order as one write, without first copying them together where the
  // system writes from several places at once.
  virtual void writeGathered(std::span<const std::string_view> pieces) {
    std::string whole;
    for (const std::string_view piece : pieces) whole += piece;
    write(whole);
  }
  virtual void writeAt(uint64_t offset, std::string_view bytes) = 0;
  virtual uint64_t size() const = 0;
  virtual void flush() = 0;  // to the disk, not only to the system's cache
  // Starts what was written so far on its way to the disk without waiting for it, so that a
  // later flush finds less to do. A hint: it never fails, and does nothing where the system
  // has no such call.
  virtual void startFlush() {}
  virtual void close() = 0;  // idempotent; a failure to close is a FileError
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
  // Into this empty file, the whole of `from` by the system's own copy: a clone that shares
  // the blocks where the file system has one, else a copy inside the kernel. False, with
  // nothing written, where neither serves these two files: the caller copies then.
  virtual bool copyAllFrom(InputFile& /*from*/) { return false; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Never blocks; anything but a regular file is refused (kNotRegularFile).
  virtual std::unique_ptr<InputFile> openRead(const std::string& path) = 0;
  // openRead, and the file held against every other holder while the handle lives: an
  // exclusive lock that does not wait (POSIX flock), or the unshared open (Windows), and on
  // both a byte-range lock past any module's end that the other platform's build honours
  // too (a Windows build under Wine beside a native one). The held file is the one the path
  // names once the hold is taken. Throws FileBusy when another holds it. Where the file
  // system refuses locks it is openRead (isHeld() says so).
  virtual std::unique_ptr<InputFile> openHeld(const std::string& path) { return openRead(path); }
  // Creates a new file; fails if one exists already (NameTaken), a link there included.
  virtual std::unique_ptr<OutputFile> createNew(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual FileStatus status(const std::string& path) = 0;
  virtual void remove(const std::string& path) = 0;
  // Moves `from` over `to` in one step: there is never a moment without a file at `to`.
  virtual void replace(const std::string& from, const std::string& to) = 0;
  // Both times at once: some file systems (FUSE ones among them) mishandle a call that
  // leaves the access time out and stamp the file with the current time instead.
  virtual void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) = 0;
  void setLastWrite(const std::string& path, FileTime time) {
    setTimes(path, status(path).lastAccess, time);
  }
  // Throws NotSupported where the file system keeps no mode bits.
  virtual void setPermissions(const std::string& path, uint32_t permissions) = 0;
  // Makes a completed replace survive a crash (the folder entry on POSIX).
  virtual void flushFolder(const std::string& folder) = 0;
  // Gives the file this owner and group; where the owner cannot be given (a run that is not
  // root), the group alone. Throws FileError when neither could be set.
  virtual void setOwner(const std::string& /*path*/, uint32_t /*owner*/, uint32_t /*group*/) {}
  // The names in `folder` ("." and ".." left out); empty where nothing can be listed.
  virtual std::vector<std::string> list(const std::string& /*folder*/) { return {}; }
  // The file that a symbolic link at `path` finally names; `path` itself when it is no link.
  virtual std::string resolveLinks(const std::string& path) { return path; }
};

// Whether two runs of work may read one file at once: a Windows build opens every file it
// reads unshared, as the program always has, so a second opening waits for the first.
inline constexpr bool kReadsMayOverlap = !kBuiltForWindows;

// The machine's own files.
FileSystem& systemFileSystem();
// The same files, read into memory instead of mapped where a view would hold the file: on
// Windows another program can neither save over nor remove a file that has a view, and a
// window keeps the last module's tables for as long as it is open.
FileSystem& unmappedFileSystem();

}  // namespace qs
