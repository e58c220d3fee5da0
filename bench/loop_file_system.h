#pragma once
// Scratch file systems of other kinds than the work folder's, for the benchmarks that
// measure files: an image file in the work folder, made with mkfs, mounted through a loop
// device on a mount point of its own. The mounts live in this process's own mount
// namespace, so none outlives it, even killed outright; the image and the mount point are
// removed by the destructor, and by a SIGINT, SIGTERM or SIGHUP that comes meanwhile.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qs::bench {

class LoopFileSystem {
 public:
  // A file system of `kind` ("xfs", "btrfs": mkfs.KIND makes it) on a sparse image of
  // `bytes` in `folder`; null, with `why` set, where it cannot be made here.
  static std::unique_ptr<LoopFileSystem> make(const std::string& kind, const std::string& folder,
                                              uint64_t bytes, std::string& why);
  ~LoopFileSystem();
  LoopFileSystem(const LoopFileSystem&) = delete;
  LoopFileSystem& operator=(const LoopFileSystem&) = delete;

  // Where its files go: the mounted file system's root.
  const std::string& root() const { return mountPoint_; }
  const std::string& image() const { return image_; }

 private:
  LoopFileSystem(int slot, std::string image, std::string mountPoint)
      : slot_(slot), image_(std::move(image)), mountPoint_(std::move(mountPoint)) {}
  int slot_;
  std::string image_;
  std::string mountPoint_;
};

// The process group of the command running now (0: none), stopped by the signal handler
// before it unmounts: a file the command holds open would keep the file system busy.
void setRunningCommand(pid_t group);

// The file system type of the folder that holds `path`, as mount(8) names it ("ext4" for
// every ext2/3/4, "tmpfs", ...), or its magic number in hex.
std::string fileSystemType(const std::string& path);

}  // namespace qs::bench
