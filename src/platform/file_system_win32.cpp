#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/file_system.h"
#include "platform/mapped_view_win32.h"
#include "platform/win32_error.h"

namespace qs {

namespace {

// 100 ns ticks from 1601-01-01 (FILETIME) to 1970-01-01 (FileTime).
constexpr int64_t kTicksPerSecond = 10'000'000;
// The span is 134,774 days (369 years with 89 leap days) of 86,400 seconds each.
constexpr int64_t kEpochSeconds = 11'644'473'600;

// The default argument is evaluated at the call, so it must directly follow the failed API call.
// Where a CloseHandle comes in between, callers save the code first and pass it in.
[[noreturn]] void fail(const std::string& path, DWORD error = GetLastError()) {
  throw FileError(path, win32ErrorText(error));
}

// For example, 15,000,000 ticks divide into 1 second and 5,000,000 ticks left over, giving seconds
// = -11,644,473,599 and 500,000,000 nanoseconds. Times before 1970 thus have negative seconds with
// a nanosecond part that still counts forward.
FileTime fromFiletime(const FILETIME& filetime) {
  const int64_t ticks = static_cast<int64_t>(
      (static_cast<uint64_t>(filetime.dwHighDateTime) << 32) | filetime.dwLowDateTime);
  const int64_t seconds = ticks / kTicksPerSecond;
  return {seconds - kEpochSeconds, static_cast<int32_t>((ticks % kTicksPerSecond) * 100)};
}

FILETIME toFiletime(const std::string& path, FileTime time) {
  // Nanoseconds below the 100 ns tick are lost; a time before 1601 has no FILETIME.
  if (time.seconds < -kEpochSeconds ||
      time.seconds > std::numeric_limits<int64_t>::max() / kTicksPerSecond - kEpochSeconds) {
    throw FileError(path, "the time cannot be stored by the file system");
  }
  // The bounds above keep the sum of seconds from going negative and its product with the tick
  // rate within int64_t. 1970 itself becomes 116,444,736,000,000,000 ticks.
  const auto ticks = static_cast<uint64_t>((time.seconds + kEpochSeconds) * kTicksPerSecond +
                                           time.nanoseconds / 100);
  FILETIME filetime;
  filetime.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  filetime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return filetime;
}

// Two paths to one file, such as hard links, give equal identities. Failure is an empty result
// rather than an exception, so callers can carry on without an identity.
std::optional<FileIdentity> identityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The handles here are opened without FILE_FLAG_OVERLAPPED, so calls given this structure still
// finish before returning; it merely supplies the position. Offset 0x100000010 splits into Offset
// 0x10 and OffsetHigh 1.
OVERLAPPED at(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// The byte range the hold locks, the same as the POSIX build's; see openHeld.
constexpr uint64_t kHoldRangeStart = uint64_t{1} << 62;
constexpr int kHoldAttempts = 16;

// Another reader of an unshared file (a second run reading the data file, a virus scanner
// glancing at a new module) keeps it only for moments: an open waits that long for it, and
// only a file still taken after that is in use (or, held, being patched).
constexpr DWORD kSharingWaitMs = 1000;

// A single ReadFile or WriteFile moves at most this much.
constexpr size_t kMaxChunk = 1u << 30;

class Win32Input final : public InputFile {
 public:
  Win32Input(std::string path, HANDLE handle, uint64_t size, bool mapped, bool held)
      : path_(std::move(path)), handle_(handle), size_(size), mapped_(mapped), held_(held) {}
  ~Win32Input() override { CloseHandle(handle_); }
  uint64_t size() const override { return size_; }
  std::optional<FileIdentity> identity() const override { return identityOf(handle_); }
  bool blocksReplace() const override { return true; }
  bool isHeld() const override { return held_; }
  HANDLE handle() const { return handle_; }
  // Mapped rather than read: a read into fresh memory costs a page fault per 4 KiB, which a
  // view of the file cache's pages mostly spares.
  SharedBytes map() override {
    if (!mapped_) return nullptr;
    const std::optional<FileIdentity> identity = identityOf(handle_);
    if (!identity) return nullptr;  // a view that a replace could not find
    return mapWholeFile(handle_, path_, size_, *identity);
  }
  void readAt(uint64_t offset, char* destination, size_t count) override {
    while (count > 0) {
      OVERLAPPED overlapped = at(offset);
      DWORD got = 0;
      const auto ask = static_cast<DWORD>(std::min(count, kMaxChunk));
      if (!ReadFile(handle_, destination, ask, &got, &overlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_HANDLE_EOF) fail(path_, error);
      }
      if (got == 0) throw FileError(path_, "the file ends before the bytes asked for");
      destination += got;
      offset += got;
      count -= got;
    }
  }

 private:
  std::string path_;
  HANDLE handle_;
  uint64_t size_;
  bool mapped_;
  bool held_;
};

// Owns the handle of a newly created file, hence a size that starts at 0. INVALID_HANDLE_VALUE
// marks the closed state, in which writing and flushing throw but size() still answers.
class Win32Output final : public OutputFile {
 public:
  Win32Output(std::string path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
  ~Win32Output() override {
    // A destructor cannot report a failed close; callers that need to know must call close()
    // themselves.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // Appends at the recorded size, wherever the last writeAt went. After 10 bytes at offset 0 and 4
  // bytes at offset 2, the next write starts at 10.
  void write(std::string_view bytes) override { writeAt(size_, bytes); }
  void writeAt(uint64_t offset, std::string_view bytes) override {
    if (handle_ == INVALID_HANDLE_VALUE) throw FileError(path_, "the file is closed");
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      OVERLAPPED overlapped = at(offset);
      DWORD put = 0;
      const auto ask = static_cast<DWORD>(std::min(left, kMaxChunk));
      if (!WriteFile(handle_, data, ask, &put, &overlapped)) fail(path_);
      // A success that moved nothing would repeat this loop forever. It sets no last error, so the
      // code is given explicitly.
      if (put == 0) fail(path_, ERROR_WRITE_FAULT);
      data += put;
      offset += put;
      left -= put;
    }
    // Reached after the last chunk, so a write that throws midway leaves the recorded size as it
    // was. The maximum keeps overwriting earlier bytes from shrinking it.
    size_ = std::max(size_, offset);
  }
  uint64_t size() const override { return size_; }
  std::optional<FileIdentity> identity() const override {
    if (handle_ == INVALID_HANDLE_VALUE) return std::nullopt;
    return identityOf(handle_);
  }
  void flush() override {
    if (handle_ == INVALID_HANDLE_VALUE) throw FileError(path_, "the file is closed");
    if (!FlushFileBuffers(handle_)) fail(path_);
  }
  void close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const HANDLE handle = handle_;
    // Cleared before the close is tried: if that fails and throws, the destructor must not close
    // the same handle value again. It also makes a second close() do nothing.
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) fail(path_);
  }

 private:
  std::string path_;
  HANDLE handle_;
  uint64_t size_ = 0;
};

// A handle that only reads or sets attributes: it conflicts with no other opening of the
// file, and opens folders as well (backup semantics).
HANDLE openAttributes(const std::string& path, DWORD access) {
  const HANDLE handle =
      CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail(path);
  return handle;
}

class Win32FileSystem final : public FileSystem {
 public:
  explicit Win32FileSystem(bool mapped) : mapped_(mapped) {}

  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    return open(path, false);
  }

  // The unshared open is the hold: no other Windows program opens the module meanwhile. A
  // native run beside a Windows build under Wine sees neither that nor its own lock, but
  // both honour a byte-range lock far past any module's end (Wine makes LockFileEx a POSIX
  // record lock). The open cannot stop a native program from replacing the path first.
  std::unique_ptr<InputFile> openHeld(const std::string& path) override {
    for (int attempt = 1;; ++attempt) {
      std::unique_ptr<Win32Input> file = open(path, true);
      OVERLAPPED range = at(kHoldRangeStart);
      if (!LockFileEx(file->handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &range)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION ||
            error == ERROR_IO_PENDING) {
          throw FileBusy(path, "another program is patching it.");
        }
        // A file system without byte-range locks: the unshared open holds alone.
      }
      try {
        if (status(path).identity == file->identity()) return file;
      } catch (const FileError&) {
        // Gone from the path meanwhile: the next open says what is there now.
      }
      if (attempt == kHoldAttempts) {
        throw FileBusy(path, "another program replaces it again and again.");
      }
    }
  }

  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    // CREATE_NEW tests for the name and creates the file in one step, so two programs cannot both
    // succeed with the same name. The separate exception lets a caller tell a taken name from
    // other failures.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        throw NameTaken(path, win32ErrorText(error));
      }
      fail(path, error);
    }
    return std::make_unique<Win32Output>(path, handle);
  }

  // Folders count as existing too, and a failed query gives false whatever its cause.
  bool exists(const std::string& path) override {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  FileStatus status(const std::string& path) override {
    const HANDLE handle = openAttributes(path, FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL got = GetFileInformationByHandle(handle, &info);
    const DWORD error = GetLastError();
    FILE_BASIC_INFO basic{};
    const BOOL gotBasic =
        got && GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(handle);
    if (!got) fail(path, error);
    FileStatus status;
    status.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.lastWrite = fromFiletime(info.ftLastWriteTime);
    status.lastAccess = fromFiletime(info.ftLastAccessTime);
    status.identity = {info.dwVolumeSerialNumber,
                       (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    status.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.isRegular = !status.isDirectory && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    status.linkCount = info.nNumberOfLinks;
    if (gotBasic) {
      FILETIME change;
      change.dwLowDateTime = static_cast<DWORD>(basic.ChangeTime.QuadPart & 0xFFFFFFFF);
      change.dwHighDateTime = static_cast<DWORD>(basic.ChangeTime.QuadPart >> 32);
      status.statusChange = fromFiletime(change);
    }
    return status;
  }

  void remove(const std::string& path) override {
    if (!DeleteFileA(path.c_str())) fail(path);
  }

  void replace(const std::string& from, const std::string& to) override {
    // Windows replaces no file that has a view: the tables' views of it become copies.
    const HANDLE old = CreateFileA(to.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A target that does not exist cannot be opened; the move then acts as a plain rename.
    if (old != INVALID_HANDLE_VALUE) {
      const std::optional<FileIdentity> identity = identityOf(old);
      CloseHandle(old);
      if (identity) copyOutViewsOf(*identity);
    }
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy. If the move fails, views already copied out stay private, and their addresses remain
    // valid.
    if (!MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail(to);
    }
  }

  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override {
    const FILETIME access = toFiletime(path, lastAccess);
    const FILETIME write = toFiletime(path, lastWrite);
    const HANDLE handle = openAttributes(path, FILE_WRITE_ATTRIBUTES);
    const BOOL set = SetFileTime(handle, nullptr, &access, &write);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!set) fail(path, error);
  }

  // Windows keeps no POSIX mode bits.
  void setPermissions(const std::string&, uint32_t) override {}

  // MoveFileEx with write-through has put the folder entry on the disk already.
  void flushFolder(const std::string&) override {}

  std::vector<std::string> list(const std::string& folder) override {
    std::string pattern = folder.empty() ? std::string(".\\") : folder;
    if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // The folder is there but nothing matched, as in an empty drive root, which has no "."
      // entry. A missing folder gives a different error and throws.
      if (error == ERROR_FILE_NOT_FOUND) return {};
      fail(folder, error);
    }
    std::vector<std::string> names;
    do {
      const std::string_view name(found.cFileName);
      // Names come without the folder, include subfolders, and keep the order in which the system
      // returns them.
      if (name != "." && name != "..") names.emplace_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

 private:
  std::unique_ptr<Win32Input> open(const std::string& path, bool held) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      throw FileError(path, std::string(kNotRegularFile));
    }
    // Not shared, as the program has always opened modules: nobody writes them meanwhile.
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 2;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
      handle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
      if (handle != INVALID_HANDLE_VALUE) break;
      error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION) break;
      if (GetTickCount64() - start >= kSharingWaitMs) break;
      Sleep(pause);
      pause = std::min<DWORD>(pause * 2, 50);
    }
    if (handle == INVALID_HANDLE_VALUE) {
      if (held && error == ERROR_SHARING_VIOLATION) {
        throw FileBusy(path, "another program is patching it.");
      }
      fail(path, error);
    }
    // A pipe, a console or a device a name leads to.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      throw FileError(path, std::string(kNotRegularFile));
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
      error = GetLastError();
      CloseHandle(handle);
      fail(path, error);
    }
    return std::make_unique<Win32Input>(path, handle, static_cast<uint64_t>(size.QuadPart), mapped_,
                                        held);
  }

  bool mapped_;
};

}  // namespace

// Created on the first call and shared by later callers.
FileSystem& systemFileSystem() {
  static Win32FileSystem fileSystem(true);
  return fileSystem;
}

// A separate instance whose inputs return null from map(), leaving readAt as the way to the bytes.
// Its replace still copies out views made through the other instance, since the list of views
// belongs to the process.
FileSystem& unmappedFileSystem() {
  static Win32FileSystem fileSystem(false);
  return fileSystem;
}

}  // namespace qs
