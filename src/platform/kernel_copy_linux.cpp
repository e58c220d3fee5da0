#include "platform/kernel_copy.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace qs {

namespace {

int cloneFile(int to, int from) {
  return ::ioctl(to, FICLONE, from);
}

ssize_t copyFileRange(int from, off_t* fromAt, int to, off_t* toAt, size_t count) {
  return ::copy_file_range(from, fromAt, to, toAt, count, 0);
}

// What copy_file_range answers where it has no copy between these two files (another file
// system, an old kernel, a file system that implements no part of it).
bool notServed(int error) {
  return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
         error == EBADF;
}

}  // namespace

const KernelCopyCalls& systemCopyCalls() {
  static const KernelCopyCalls calls{cloneFile, copyFileRange};
  return calls;
}

KernelCopy copyInKernel(int from, int to, uint64_t size, const std::string& path,
                        const KernelCopyCalls& calls) {
  // Any refusal of the clone leaves the copy to try: EOPNOTSUPP or ENOTTY where the file
  // system shares no blocks, EXDEV across file systems, EINVAL where it cannot share these,
  // and a fault the copy meets again, reported then.
  if (calls.clone(to, from) == 0) return KernelCopy::kCloned;
  off_t in = 0;
  off_t out = 0;
  const auto total = static_cast<off_t>(size);
  while (in < total) {
    const auto ask = static_cast<size_t>(std::min<off_t>(total - in, off_t{1} << 30));
    const ssize_t moved = calls.copyRange(from, &in, to, &out, ask);
    if (moved < 0) {
      if (errno == EINTR) continue;
      if (out == 0 && notServed(errno)) return KernelCopy::kNotServed;
      throw FileError(path, std::strerror(errno));
    }
    if (moved == 0) throw FileError(path, "the file copied ends before its size");
  }
  return KernelCopy::kCopied;
}

}  // namespace qs
