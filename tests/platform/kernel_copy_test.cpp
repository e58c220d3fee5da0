// The backup's copy by the kernel: a clone where the file system shares blocks, else the
// kernel's copy, else nothing written and the caller's own copy; each file system's answer
// stood in for by scripted calls on real files.
#include "platform/kernel_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::readFile;
using test::TempDir;

// One answer of copy_file_range: `moved` bytes copied, or -1 with `error`.
struct Answer {
  // -1 fails with `error`, 0 is the end of the file, and kRest lifts the limit on the piece.
  ssize_t moved;
  int error = 0;
};
// Negative, so that it is no byte count, and not -1, which marks a failure.
constexpr ssize_t kRest = -2;  // copies all it is asked for

struct Script {
  int cloneError = 0;  // 0: the clone serves
  std::deque<Answer> copies;
  int copyCalls = 0;
};
// The scripted calls take only the arguments of the real ones, so their state has to live outside
// them. Each case sets it anew.
Script script;

// Stands in for a clone by copying the bytes with the system's own call, so that no file system
// with shared blocks is needed. It goes past scriptedCopy, which leaves copyCalls at 0 for a clone
// that serves.
int scriptedClone(int to, int from) {
  if (script.cloneError != 0) {
    errno = script.cloneError;
    return -1;
  }
  off_t in = 0;
  off_t out = 0;
  // The 1 GiB asked for is above the module's 3 MiB and 7 bytes, so the end of the file bounds the
  // copy.
  return systemCopyCalls().copyRange(from, &in, to, &out, 1 << 30) < 0 ? -1 : 0;
}

// Plays the next scripted answer, with real bytes moved for those that succeed. Once the answers
// run out, each call copies all it is asked for, so an empty list is a kernel that serves every
// copy.
ssize_t scriptedCopy(int from, off_t* fromAt, int to, off_t* toAt, size_t count) {
  ++script.copyCalls;
  Answer answer{kRest};
  if (!script.copies.empty()) {
    answer = script.copies.front();
    script.copies.pop_front();
  }
  if (answer.moved == -1) {
    errno = answer.error;
    return -1;
  }
  // Never more than was asked for: an answer of 1000 moves 1000 bytes of a larger request, but
  // only 5 of a request for 5. An answer of 0 reads nothing and returns 0 below, as at the end of
  // a file.
  const size_t moving =
      answer.moved == kRest ? count : std::min(count, static_cast<size_t>(answer.moved));
  std::string bytes(moving, '\0');
  // Reads and writes at the offsets given, which advance only by what was moved. Through the
  // answers 1000, EINTR, 5 and kRest they go 0, 1000, 1000, 1005, which leaves 3144730 of the
  // 3145735 bytes for the last.
  const ssize_t got = ::pread(from, bytes.data(), moving, *fromAt);
  if (got <= 0) return got;
  if (::pwrite(to, bytes.data(), static_cast<size_t>(got), *toAt) != got) return -1;
  *fromAt += got;
  *toAt += got;
  return got;
}

// kNotServed leaves the target empty, so that the caller can copy from the start; kFails is a
// FileError thrown.
enum class Ends { kCloned, kCopied, kNotServed, kFails };

struct Case {
  const char* name;
  int cloneError;
  std::vector<Answer> copies;
  Ends ends;
};

TEST(KernelCopy, TakesTheCloneElseTheKernelsCopyElseLeavesTheCopyToTheCaller) {
  TempDir dir;
  // The odd 7 bytes keep the size off any block boundary. The pattern repeats every 251 bytes, so
  // a piece written 1000 or 1005 bytes out of place does not match.
  std::string module(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<char>(i * 31 % 251);
  const std::string from = dir.write("Mod.esp", module);
  // The same error can end in two ways: EXDEV on the first copy call is kNotServed, but after 4096
  // bytes it is kFails, because the target is no longer empty.
  const std::vector<Case> cases = {
      {"cloned", 0, {}, Ends::kCloned},
      // No shared blocks here: the kernel copies.
      {"no clone (EOPNOTSUPP)", EOPNOTSUPP, {}, Ends::kCopied},
      {"no clone (ENOTTY)", ENOTTY, {}, Ends::kCopied},
      {"no clone across file systems (EXDEV)", EXDEV, {}, Ends::kCopied},
      {"no clone of these files (EINVAL)", EINVAL, {}, Ends::kCopied},
      {"clone refused (EPERM)", EPERM, {}, Ends::kCopied},
      {"copied in short pieces, interrupted once",
       EOPNOTSUPP,
       {{1000}, {-1, EINTR}, {5}, {kRest}},
       Ends::kCopied},
      // Neither call serves these files: nothing written, the caller copies.
      {"no copy across file systems (EXDEV)", EXDEV, {{-1, EXDEV}}, Ends::kNotServed},
      {"no copy on this kernel (ENOSYS)", ENOTTY, {{-1, ENOSYS}}, Ends::kNotServed},
      {"no copy of these files (EINVAL)", EOPNOTSUPP, {{-1, EINVAL}}, Ends::kNotServed},
      {"no copy in this file system (EOPNOTSUPP)",
       EOPNOTSUPP,
       {{-1, EOPNOTSUPP}},
       Ends::kNotServed},
      {"no copy between these openings (EBADF)", EOPNOTSUPP, {{-1, EBADF}}, Ends::kNotServed},
      // A failure that copying again would meet too, or one after bytes were copied.
      {"read error", EOPNOTSUPP, {{-1, EIO}}, Ends::kFails},
      {"disk full", EOPNOTSUPP, {{4096}, {-1, ENOSPC}}, Ends::kFails},
      {"refused once bytes were copied", EOPNOTSUPP, {{4096}, {-1, EXDEV}}, Ends::kFails},
      {"the file ends early", EOPNOTSUPP, {{4096}, {0}}, Ends::kFails},
  };
  const KernelCopyCalls scripted{scriptedClone, scriptedCopy};
  for (const Case& tried : cases) {
    SCOPED_TRACE(tried.name);
    // Drops answers the last case left unused and sets the count of calls back to 0.
    script = Script{tried.cloneError, {tried.copies.begin(), tried.copies.end()}, 0};
    // The case's name becomes a file name, so it must hold no slash, and it must be unique, since
    // O_EXCL refuses a file that is already there.
    const std::string to = dir.file(std::string(tried.name) + ".bak");
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    if (tried.ends == Ends::kFails) {
      EXPECT_THROW(copyInKernel(in, out, module.size(), to, scripted), FileError);
    } else {
      const KernelCopy got = copyInKernel(in, out, module.size(), to, scripted);
      EXPECT_EQ(got == KernelCopy::kCloned, tried.ends == Ends::kCloned);
      EXPECT_EQ(got == KernelCopy::kCopied, tried.ends == Ends::kCopied);
      EXPECT_EQ(got == KernelCopy::kNotServed, tried.ends == Ends::kNotServed);
      EXPECT_EQ(readFile(to), tried.ends == Ends::kNotServed ? std::string() : module);
    }
    if (tried.ends == Ends::kCloned) {
      // A clone that served must not be followed by a copy.
      EXPECT_EQ(script.copyCalls, 0);
    }
    ::close(in);
    ::close(out);
  }
}

// Uses the system's own calls, so which of the three results comes back depends on the file system
// under the temporary folder. The test accepts each of them and checks only that the bytes fit the
// result.
TEST(KernelCopy, OnThisMachinesDiskTheBytesArriveWholeOrNoneAreWritten) {
  TempDir dir;
  std::string module(1024 * 1024 + 3, '\0');
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<char>(i * 7 % 253);
  const std::string from = dir.write("Mod.esp", module);
  const std::string to = dir.file("Mod.esp.bak");
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  const KernelCopy got = copyInKernel(in, out, module.size(), to);
  ::close(in);
  ::close(out);
  EXPECT_EQ(readFile(to), got == KernelCopy::kNotServed ? std::string() : module);
}

}  // namespace
}  // namespace qs
