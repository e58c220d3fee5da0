// A mapped file that another program truncates: its lost pages read as zeros instead of
// ending the process with SIGBUS, and every other SIGBUS still goes where it went before.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

// Bytes that are never zero, so a zero read shows a lost page.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

SharedBytes mapFile(const std::string& path) {
  return systemFileSystem().openRead(path)->map();
}

void cutFile(const std::string& path, size_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

TEST(MappedFile, ReadsZerosWhereTheFileWasCutShort) {
  const test::TempDir dir;
  const size_t size = 5 * kPage + 123;
  const std::string bytes = pattern(size);
  // Within the first page, at a page's end, several pages in, and everything.
  for (const size_t cut : {kPage / 2, 2 * kPage, 3 * kPage + 1, size_t{0}}) {
    const std::string path = dir.write("module.esp", bytes);
    const SharedBytes mapped = mapFile(path);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(mapped->size(), size);
    cutFile(path, cut);
    // Twice: the second read finds the zero pages the first one left.
    for (int pass = 0; pass < 2; ++pass) {
      size_t kept = 0;
      size_t zeros = 0;
      for (size_t i = 0; i < size; ++i) {
        const char c = (*mapped)[i];
        if (i < cut) {
          kept += c == bytes[i] ? 1 : 0;
        } else {
          zeros += c == '\0' ? 1 : 0;
        }
      }
      EXPECT_EQ(kept, cut) << "cut at " << cut << ", pass " << pass;
      EXPECT_EQ(zeros, size - cut) << "cut at " << cut << ", pass " << pass;
    }
  }
}

TEST(MappedFile, ACutFileLeavesOtherMappingsAlone) {
  const test::TempDir dir;
  const std::string bytes = pattern(3 * kPage);
  const std::string cutPath = dir.write("cut.esp", bytes);
  const std::string keptPath = dir.write("kept.esp", bytes);
  const SharedBytes cut = mapFile(cutPath);
  const SharedBytes kept = mapFile(keptPath);
  ASSERT_TRUE(cut && kept);
  cutFile(cutPath, 10);
  EXPECT_EQ((*cut)[2 * kPage], '\0');
  EXPECT_EQ(*kept, bytes);
}

// Maps a file of its own, not through the file system's map(), cuts it, and reads a lost
// page.
void readALostPageOfAForeignMapping(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  void* start = ::mmap(nullptr, 3 * kPage, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (start == MAP_FAILED || ::truncate(path.c_str(), 0) != 0) _exit(3);
  const volatile char* lost = static_cast<const char*>(start) + 2 * kPage;
  _exit(*lost == '\0' ? 4 : 5);
}

// As the default handler ends it; under the address sanitizer, its handler was there first.
bool endedByTheBusError(int status) {
#if defined(__SANITIZE_ADDRESS__)
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
#else
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
#endif
}

TEST(MappedFileDeathTest, ABusErrorElsewhereStillEndsTheProcess) {
  // Each test runs in a process of its own, so the handler is installed here, first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const test::TempDir dir;
  const std::string ours = dir.write("ours.esp", pattern(kPage));
  const std::string foreign = dir.write("foreign.esp", pattern(3 * kPage));
  EXPECT_EXIT(
      {
        const SharedBytes mapped = mapFile(ours);
        if (!mapped) _exit(2);
        readALostPageOfAForeignMapping(foreign);
      },
      endedByTheBusError, "");
}

TEST(MappedFileDeathTest, ABusErrorElsewhereGoesToTheHandlerInstalledBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const test::TempDir dir;
  const std::string ours = dir.write("ours.esp", pattern(kPage));
  const std::string foreign = dir.write("foreign.esp", pattern(3 * kPage));
  EXPECT_EXIT(
      {
        struct sigaction before {};
        before.sa_handler = [](int) { _exit(42); };
        sigemptyset(&before.sa_mask);
        ::sigaction(SIGBUS, &before, nullptr);
        const SharedBytes mapped = mapFile(ours);  // installs the handler over that one
        if (!mapped) _exit(2);
        readALostPageOfAForeignMapping(foreign);
      },
      testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace qs
