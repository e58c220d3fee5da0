// A module of 2 GiB or more cannot be addressed by the format's 32-bit offsets: it is refused
// with the module error before any of it is read. Sparse files stand in for real ones.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "killing_file_system.h"
#include "module/read_stream.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

// A real header record first, so that a reader that did not refuse would find a module.
std::string sparseModule(const test::TempDir& folder, uint64_t size) {
  const std::string path = folder.write("Huge.esp", test::headerRecord());
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) return {};
  return path;
}

// 2^32 + 100 wraps to 100 in 32 bits, 2^31 turns negative in a signed 32-bit size.
const uint64_t kHugeSizes[] = {uint64_t{1} << 31, (uint64_t{1} << 31) + 16,
                               (uint64_t{1} << 32) + 100, uint64_t{1} << 33};

TEST(HugeModule, IsRefusedWithoutReadingIt) {
  test::TempDir folder;
  for (const uint64_t size : kHugeSizes) {
    SCOPED_TRACE(size);
    const std::string path = sparseModule(folder, size);
    ASSERT_FALSE(path.empty()) << "cannot make a sparse file here";
    test::KillingFileSystem counting(systemFileSystem());
    EXPECT_THROW(ReadStream::openFile(counting, path), OpenError);
    EXPECT_EQ(counting.bytesRead, 0u);
  }
}

// The command line in a child process, whose peak memory the parent reads.
struct ChildRun {
  int exitCode = -1;
  long peakKiB = 0;
};

ChildRun runQspatchInChild(const std::vector<std::string>& args) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Streams io{in, out, err, false};
    const int code = cli::run(args, io);
    const bool named = err.str().find(args.back()) != std::string::npos;
    ::_exit(named ? code : 100);
  }
  ChildRun run;
  int status = 0;
  struct rusage usage {};
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
    run.peakKiB = usage.ru_maxrss;
  }
  return run;
}

TEST(HugeModule, CommandLineRefusesItInLittleMemory) {
  test::TempDir folder;
  const std::string path = sparseModule(folder, (uint64_t{1} << 32) + 100);
  ASSERT_FALSE(path.empty());
  const ChildRun run = runQspatchInChild({"index", path});
  EXPECT_EQ(run.exitCode, cli::kExitUnreadable) << "100: the message does not name the file";
  EXPECT_LT(run.peakKiB, 256 * 1024);
}

}  // namespace
}  // namespace qs
