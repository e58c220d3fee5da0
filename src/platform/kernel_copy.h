#pragma once
// A whole file copied by the kernel, its bytes never passing through this process: a clone
// that shares the file's blocks where the file system has one (XFS, btrfs), else the
// kernel's own copy. Linux only.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qs {

// The kernel's two calls, answering as the kernel does (-1 and errno on failure), so that
// a test can stand in for file systems it has no disk of.
struct KernelCopyCalls {
  int (*clone)(int to, int from);  // the FICLONE ioctl
  ssize_t (*copyRange)(int from, off_t* fromAt, int to, off_t* toAt, size_t count);
};
const KernelCopyCalls& systemCopyCalls();

enum class KernelCopy : uint8_t { kCloned, kCopied, kNotServed };

// The first `size` bytes of `from` into the empty file `to`: cloned, copied by the kernel,
// or kNotServed, with nothing written, where neither call serves these two files (then the
// caller copies). A failure once bytes were copied is a FileError naming `path`.
KernelCopy copyInKernel(int from, int to, uint64_t size, const std::string& path,
                        const KernelCopyCalls& calls = systemCopyCalls());

}  // namespace qs
