#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/file_system.h"
#include "platform/helper_threads.h"
#include "platform/kernel_copy.h"
#include "platform/mapping_guard.h"
#include "platform/path.h"
#include "platform/wait_lock.h"

namespace qs {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw FileError(path, std::strerror(error));
}

FileIdentity identityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> identityOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return identityOf(info);
}

// Unmapping a large mapping costs about what faulting its pages in did, one page after
// another; dropped first in pieces by several threads at once, it leaves munmap little.
constexpr size_t kDropPiece = size_t{4} << 20;

void dropPages(char* start, size_t length) noexcept {
  struct Drop {
    char* start;
    size_t length;
    size_t pieces;
    std::atomic<size_t> next{0};
  } drop{start, length, (length + kDropPiece - 1) / kDropPiece};
  if (drop.pieces < 4) return;
  const std::function<void()> work = [shared = &drop] {
    for (size_t k; (k = shared->next++) < shared->pieces;) {
      const size_t at = k * kDropPiece;
      ::madvise(shared->start + at, std::min(kDropPiece, shared->length - at), MADV_DONTNEED);
    }
  };
  try {
    const HelperCrew crew(work, helperCount());
    work();
  } catch (...) {
    // No helpers to be had: what is left, munmap drops.
  }
}

// The walk reads the whole module at once. Asked for now, a module not in the file cache
// is read ahead while the walk works, not a window at each fault, and into large pages:
// a large page of the cache maps with one fault, where small ones take a fault every few
// and cost as much again to unmap.
void adviseMapping(void* start, size_t length) noexcept {
#ifdef MADV_HUGEPAGE
  ::madvise(start, length, MADV_HUGEPAGE);
#endif
  ::madvise(start, length, MADV_WILLNEED);
}

class PosixInput final : public InputFile {
 public:
  PosixInput(std::string path, int fd, uint64_t size, int lockFd = -1, bool held = false)
      : path_(std::move(path)), fd_(fd), size_(size), lockFd_(lockFd), held_(held) {}
  ~PosixInput() override {
    ::close(fd_);
    if (lockFd_ >= 0) ::close(lockFd_);
  }
  uint64_t size() const override { return size_; }
  bool isHeld() const override { return held_; }
  void readAt(uint64_t offset, char* destination, size_t count) override {
    while (count > 0) {
      const ssize_t got = ::pread(fd_, destination, count, static_cast<off_t>(offset));
      if (got < 0) {
        if (errno == EINTR) continue;
        fail(path_, errno);
      }
      if (got == 0) throw FileError(path_, "the file ends before the bytes asked for");
      destination += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<size_t>(got);
    }
  }
  std::optional<FileIdentity> identity() const override { return identityOf(fd_); }
  int fd() const { return fd_; }
  SharedBytes map() override {
    if (size_ == 0) return nullptr;
    // Private and read-only: the program never writes through it. The pages come from
    // the system's file cache, so indexing a module costs no copy of its bytes. Another
    // program may still cut the file short under it; the guard keeps that from ending us.
    void* start = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (start == MAP_FAILED) return nullptr;
    const size_t length = size_;
    adviseMapping(start, length);
    if (!watchMapping(start, length)) {
      ::munmap(start, length);
      return nullptr;
    }
    return SharedBytes(new std::string_view(static_cast<const char*>(start), length),
                       [start, length](const std::string_view* view) {
                         dropPages(static_cast<char*>(start), length);
                         unwatchMapping(start);
                         ::munmap(start, length);
                         delete view;
                       });
  }

 private:
  std::string path_;
  int fd_;
  uint64_t size_;
  int lockFd_;  // the byte-range lock's own writable opening, where there is one
  bool held_;
};

constexpr size_t kGatherMost = 1024;  // places one write takes bytes from: IOV_MAX

constexpr off_t kThreadedWritebackFrom = off_t{1} << 20;

// Starts a file's writeback on a thread of its own. Some file systems do much of the work
// of writing back in that call (btrfs checksums every block there), which the thread that
// writes the file would otherwise wait for.
class WritebackStarter {
 public:
  explicit WritebackStarter(int fd) : fd_(fd), thread_([this] { run(); }) {}
  // Drops what is not started yet: a flush or the close that follow need none of it.
  ~WritebackStarter() {
    {
      const std::lock_guard hold(lock_);
      over_ = true;
      ranges_.clear();
    }
    wake_.notifyAll();
    thread_.join();
  }
  WritebackStarter(const WritebackStarter&) = delete;
  WritebackStarter& operator=(const WritebackStarter&) = delete;

  void start(off_t from, off_t count) {
    {
      const std::lock_guard hold(lock_);
      ranges_.push_back({from, count});
    }
    wake_.notifyAll();
  }

 private:
  struct Range {
    off_t from;
    off_t count;
  };
  void run() {
    std::unique_lock hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return over_ || !ranges_.empty(); });
      if (over_) return;
      const Range range = ranges_.front();
      ranges_.pop_front();
      hold.unlock();
      // Errors are left to the flush, which meets them again.
      ::sync_file_range(fd_, range.from, range.count, SYNC_FILE_RANGE_WRITE);
      hold.lock();
    }
  }

  int fd_;
  WaitLock lock_;
  WaitSignal wake_;
  std::deque<Range> ranges_;
  bool over_ = false;
  std::thread thread_;  // last: it runs on everything above
};

class PosixOutput final : public OutputFile {
 public:
  PosixOutput(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixOutput() override {
    starter_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  void write(std::string_view bytes) override { writeAt(size_, bytes); }
  void writeAt(uint64_t offset, std::string_view bytes) override {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t put = ::pwrite(fd_, data, left, static_cast<off_t>(offset));
      if (put < 0) {
        if (errno == EINTR) continue;
        fail(path_, errno);
      }
      data += put;
      offset += static_cast<uint64_t>(put);
      left -= static_cast<size_t>(put);
    }
    if (offset > size_) size_ = offset;
  }
  void writeGathered(std::span<const std::string_view> pieces) override {
    std::array<iovec, kGatherMost> parts{};
    size_t next = 0;
    size_t done = 0;  // bytes of pieces[next] written already
    while (next < pieces.size()) {
      int count = 0;
      for (size_t k = next; k < pieces.size() && count < static_cast<int>(parts.size()); ++k) {
        const std::string_view rest = pieces[k].substr(k == next ? done : 0);
        if (rest.empty()) continue;
        parts[static_cast<size_t>(count++)] = {const_cast<char*>(rest.data()), rest.size()};
      }
      if (count == 0) return;
      const ssize_t put = ::pwritev(fd_, parts.data(), count, static_cast<off_t>(size_));
      if (put < 0) {
        if (errno == EINTR) continue;
        fail(path_, errno);
      }
      if (put == 0) fail(path_, EIO);
      size_ += static_cast<uint64_t>(put);
      for (auto left = static_cast<size_t>(put); next < pieces.size();) {
        const size_t rest = pieces[next].size() - done;
        if (left < rest) {
          done += left;
          break;
        }
        left -= rest;
        done = 0;
        ++next;
      }
    }
  }
  uint64_t size() const override { return size_; }
  std::optional<FileIdentity> identity() const override {
    if (fd_ < 0) return std::nullopt;
    return identityOf(fd_);
  }
  bool copyAllFrom(InputFile& from) override {
    const auto* input = dynamic_cast<const PosixInput*>(&from);
    if (input == nullptr || fd_ < 0 || size_ != 0) return false;
    if (copyInKernel(input->fd(), fd_, from.size(), path_) == KernelCopy::kNotServed) return false;
    size_ = from.size();
    return true;
  }
  void flush() override {
    starter_.reset();
    if (::fsync(fd_) != 0) fail(path_, errno);
  }
  void startFlush() override {
    if (fd_ < 0 || size_ <= started_) return;
    const auto from = static_cast<off_t>(started_);
    const auto count = static_cast<off_t>(size_ - started_);
    started_ = size_;
    // Beside the writing only where another processor can take it, and only for a range
    // worth a thread: a small plugin's few blocks start in less than a thread's making.
    if (!starter_ && count >= kThreadedWritebackFrom && usableProcessors() > 1) {
      try {
        starter_ = std::make_unique<WritebackStarter>(fd_);
      } catch (const std::exception&) {
        // No thread to be had: started here, as below.
      }
    }
    if (starter_) {
      starter_->start(from, count);
    } else {
      // Errors are left to the flush, which meets them again.
      ::sync_file_range(fd_, from, count, SYNC_FILE_RANGE_WRITE);
    }
  }
  void close() override {
    starter_.reset();
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(path_, errno);
  }

 private:
  std::string path_;
  int fd_;
  uint64_t size_ = 0;
  uint64_t started_ = 0;                       // bytes handed to startFlush
  std::unique_ptr<WritebackStarter> starter_;  // gone before fd_ is closed
};

// Opened without blocking (a FIFO would wait for a writer), then refused unless it is a
// regular file; the check before the open keeps a device from even being opened.
int openRegular(const std::string& path, uint64_t* size = nullptr) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw FileError(path, std::string(kNotRegularFile));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail(path, errno);
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    fail(path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw FileError(path, std::string(kNotRegularFile));
  }
  if (size != nullptr) *size = static_cast<uint64_t>(info.st_size);
  return fd;
}

uint64_t sizeOf(const std::string& path, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    fail(path, error);
  }
  return static_cast<uint64_t>(info.st_size);
}

// The byte range that the hold locks, far past the end of any module: a Windows build run
// under Wine takes the same range with LockFileEx, which Wine's server turns into a POSIX
// record lock, and record locks of both kinds exclude each other. Nothing reads or writes
// there, so the lock stands in no one's way.
constexpr off_t kHoldRangeStart = off_t{1} << 62;

constexpr int kHoldAttempts = 16;

struct Hold {
  int lockFd = -1;
  bool held = false;  // by a lock other runs honour
};

// Wine's server sets a write lock where its handle may write and a read lock otherwise; a
// write lock here conflicts with both, and needs a writable opening. Where the module may
// not be written, a read lock still keeps a Wine run with a writable handle out.
Hold holdFile(const std::string& path, int fd) {
  Hold hold;
  struct flock range {};
  range.l_whence = SEEK_SET;
  range.l_start = kHoldRangeStart;
  range.l_len = 1;
  int lockOn = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (lockOn >= 0 && identityOf(lockOn) != identityOf(fd)) {
    ::close(lockOn);
    lockOn = -1;
  }
  range.l_type = lockOn >= 0 ? F_WRLCK : F_RDLCK;
  const int rangeFd = lockOn >= 0 ? lockOn : fd;
  bool ranged = false;
  if (::fcntl(rangeFd, F_OFD_SETLK, &range) == 0) {
    ranged = true;
  } else if (errno == EAGAIN || errno == EACCES) {
    if (lockOn >= 0) ::close(lockOn);
    ::close(fd);
    throw FileBusy(path, "another program is patching it.");
  }
  // Where the file system keeps no locks (ENOLCK and the like on some FUSE and network
  // shares) the run goes on, as one that holds nothing.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    hold.held = true;
  } else if (errno == EWOULDBLOCK) {
    if (lockOn >= 0) ::close(lockOn);
    ::close(fd);
    throw FileBusy(path, "another program is patching it.");
  }
  // Two read locks exclude nothing: only the write lock holds by itself.
  if (ranged && range.l_type == F_WRLCK) hold.held = true;
  if (lockOn >= 0) hold.lockFd = lockOn;
  return hold;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    uint64_t size = 0;
    const int fd = openRegular(path, &size);
    return std::make_unique<PosixInput>(path, fd, size);
  }

  std::unique_ptr<InputFile> openHeld(const std::string& path) override {
    for (int attempt = 1;; ++attempt) {
      const int fd = openRegular(path);
      Hold hold = holdFile(path, fd);
      // Replaced between the open and the lock, the path names another file than the one
      // held: the hold would keep no other run from it.
      struct stat named {};
      const std::optional<FileIdentity> opened = identityOf(fd);
      if (::stat(path.c_str(), &named) == 0 && opened && identityOf(named) == *opened) {
        return std::make_unique<PosixInput>(path, fd, sizeOf(path, fd), hold.lockFd, hold.held);
      }
      ::close(fd);
      if (hold.lockFd >= 0) ::close(hold.lockFd);
      if (attempt == kHoldAttempts) {
        throw FileBusy(path, "another program replaces it again and again.");
      }
    }
  }

  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) throw NameTaken(path, std::strerror(errno));
      fail(path, errno);
    }
    return std::make_unique<PosixOutput>(path, fd);
  }

  bool exists(const std::string& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  }

  FileStatus status(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) fail(path, errno);
    FileStatus status;
    status.size = static_cast<uint64_t>(info.st_size);
    status.lastWrite = {static_cast<int64_t>(info.st_mtim.tv_sec),
                        static_cast<int32_t>(info.st_mtim.tv_nsec)};
    status.lastAccess = {static_cast<int64_t>(info.st_atim.tv_sec),
                         static_cast<int32_t>(info.st_atim.tv_nsec)};
    status.statusChange = {static_cast<int64_t>(info.st_ctim.tv_sec),
                           static_cast<int32_t>(info.st_ctim.tv_nsec)};
    status.permissions = static_cast<uint32_t>(info.st_mode & 07777);
    status.identity = identityOf(info);
    status.isDirectory = S_ISDIR(info.st_mode);
    status.isRegular = S_ISREG(info.st_mode);
    status.linkCount = static_cast<uint64_t>(info.st_nlink);
    status.owner = static_cast<uint32_t>(info.st_uid);
    status.group = static_cast<uint32_t>(info.st_gid);
    return status;
  }

  void remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) fail(path, errno);
  }

  void replace(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) fail(to, errno);
  }

  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(lastAccess.seconds);
    times[0].tv_nsec = lastAccess.nanoseconds;
    times[1].tv_sec = static_cast<time_t>(lastWrite.seconds);
    times[1].tv_nsec = lastWrite.nanoseconds;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail(path, errno);
  }

  void setPermissions(const std::string& path, uint32_t permissions) override {
    if (::chmod(path.c_str(), static_cast<mode_t>(permissions)) == 0) return;
    if (errno == ENOSYS || errno == EOPNOTSUPP) throw NotSupported(path, std::strerror(errno));
    fail(path, errno);
  }

  void setOwner(const std::string& path, uint32_t owner, uint32_t group) override {
    if (::chown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0) return;
    // A member of the group who is not the owner may still give the file the group.
    if (::chown(path.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0) {
      fail(path, errno);
    }
  }

  std::vector<std::string> list(const std::string& folder) override {
    const std::string name = folder.empty() ? std::string(".") : folder;
    DIR* dir = ::opendir(name.c_str());
    if (dir == nullptr) fail(name, errno);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view entryName(entry->d_name);
      if (entryName != "." && entryName != "..") names.emplace_back(entryName);
    }
    ::closedir(dir);
    return names;
  }

  std::string resolveLinks(const std::string& path) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) fail(path, errno);
    std::string resolved(real);
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
    return resolved;
  }

  void flushFolder(const std::string& folder) override {
    const std::string name = folder.empty() ? std::string(".") : folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(name, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) fail(name, error);
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

// A view here keeps no other program from saving over the file or removing it.
FileSystem& unmappedFileSystem() {
  return systemFileSystem();
}

}  // namespace qs
