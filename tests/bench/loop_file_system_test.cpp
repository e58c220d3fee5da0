// The benchmarks' scratch file systems must go away whatever ends a run: a line that
// fails, or a signal while a command still holds a file open on one.
#include "loop_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace qs::bench {
namespace {

namespace fs = std::filesystem;

// Whether a loop device still reads from `image`.
bool loopDeviceOn(const std::string& image) {
  std::error_code error;
  for (const auto& device : fs::directory_iterator("/sys/block", error)) {
    std::ifstream backing(device.path() / "loop" / "backing_file");
    std::string file;
    if (std::getline(backing, file) && file.rfind(image, 0) == 0) return true;
  }
  return false;
}

bool loopDeviceGone(const std::string& image) {
  for (int i = 0; i < 100 && loopDeviceOn(image); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !loopDeviceOn(image);
}

void writeAll(int to, const std::string& text) {
  if (::write(to, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(3);
}

std::unique_ptr<LoopFileSystem> makeOrSkip(const std::string& folder, int report) {
  std::string why;
  std::unique_ptr<LoopFileSystem> made =
      LoopFileSystem::make("btrfs", folder, uint64_t{256} << 20, why);
  if (!made) {
    writeAll(report, "skip " + why + "\n");
    ::_exit(2);
  }
  return made;
}

// In a child of the test: makes the file system, reports its image, mount point and the
// process that holds a file open on it, then ends as `signal` says (0: a line fails).
[[noreturn]] void runChild(const std::string& folder, int signal, int report) {
  if (signal == 0) {
    try {
      const std::unique_ptr<LoopFileSystem> made = makeOrSkip(folder, report);
      std::ofstream(made->root() + "/written") << "a line's file";
      writeAll(report, made->image() + "\n" + made->root() + "\n0\n");
      throw std::runtime_error("the line failed");
    } catch (const std::runtime_error&) {
      ::_exit(0);
    }
  }
  const std::unique_ptr<LoopFileSystem> made = makeOrSkip(folder, report);
  int opened[2];
  if (::pipe(opened) != 0) ::_exit(3);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::setpgid(0, 0);
    ::close(report);  // a holder left running must not keep the test waiting for the report
    if (::open((made->root() + "/held").c_str(), O_CREAT | O_WRONLY, 0644) < 0) ::_exit(3);
    writeAll(opened[1], "x");
    for (;;) ::pause();
  }
  ::setpgid(holder, holder);
  setRunningCommand(holder);
  char byte = 0;
  if (::read(opened[0], &byte, 1) != 1) ::_exit(3);
  writeAll(report, made->image() + "\n" + made->root() + "\n" + std::to_string(holder) + "\n");
  ::raise(signal);
  ::_exit(4);
}

struct Ending {
  const char* what;
  int signal;  // 0: a line fails and the file system is destroyed as the stack unwinds
};

class LoopFileSystemEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(LoopFileSystemEnding, LeavesNoImageMountOrLoopDevice) {
  const Ending ending = GetParam();
  const test::TempDir folder;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    runChild(folder.path().string(), ending.signal, report[1]);
  }
  ::close(report[1]);
  std::string told;
  char buffer[512];
  ssize_t got = 0;
  while ((got = ::read(report[0], buffer, sizeof buffer)) > 0) told.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (told.rfind("skip ", 0) == 0) GTEST_SKIP() << told;

  std::istringstream lines(told);
  std::string image, mountPoint, holder;
  ASSERT_TRUE(std::getline(lines, image) && std::getline(lines, mountPoint) &&
              std::getline(lines, holder))
      << told;
  if (ending.signal == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << status;
    EXPECT_EQ(::kill(std::stoi(holder), 0), -1) << "the holding command still runs";
  }
  EXPECT_FALSE(fs::exists(image)) << image;
  EXPECT_FALSE(fs::exists(mountPoint)) << mountPoint;
  EXPECT_TRUE(loopDeviceGone(image)) << image;
}

INSTANTIATE_TEST_SUITE_P(Endings, LoopFileSystemEnding,
                         ::testing::Values(Ending{"Failure", 0}, Ending{"Sigterm", SIGTERM},
                                           Ending{"Sigint", SIGINT}),
                         [](const testing::TestParamInfo<Ending>& tested) {
                           return std::string(tested.param.what);
                         });

}  // namespace
}  // namespace qs::bench
