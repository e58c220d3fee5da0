// The machine's file operations, the same checks on Linux and on Windows: what the reader and
// the rewriter rely on of each implementation.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/temp_dir.h"

namespace qs {
namespace {

using test::readFile;
using test::TempDir;

FileSystem& files() {
  return systemFileSystem();
}

// Reads through the implementation under test, where `readFile` is the support code's own reader.
// The buffer is sized from `size()` first, so `readAt` is asked for exactly the whole file; an
// empty file becomes a read of zero bytes at offset 0.
std::string readAll(const std::string& path) {
  const auto input = files().openRead(path);
  std::string bytes(static_cast<size_t>(input->size()), '\0');
  input->readAt(0, bytes.data(), bytes.size());
  return bytes;
}

TEST(FileSystem, ReadsExactlyTheBytesAskedForAndRefusesMore) {
  TempDir dir;
  // The length is given because the text holds a zero byte: without it the string would end after
  // "TES3". The CR LF pair and the 0x1A byte would come back changed or cut short if a file were
  // opened in text mode on Windows.
  const std::string bytes("TES3\0\x01\x02\xFF\r\n\x1A end", 15);
  const std::string path = dir.write("a.esp", bytes);
  const auto input = files().openRead(path);
  EXPECT_EQ(input->size(), bytes.size());
  char part[4];
  input->readAt(4, part, 4);
  EXPECT_EQ(std::string(part, 4), bytes.substr(4, 4));
  // Asking for nothing is a valid read and must not throw.
  input->readAt(0, part, 0);
  // Bytes 12 to 15 are asked for and the last one is 14. A read that could be met only in part has
  // to throw, not hand back three bytes.
  EXPECT_THROW(input->readAt(12, part, 4), FileError);
  EXPECT_THROW(input->readAt(bytes.size(), part, 1), FileError);
}

TEST(FileSystem, OpenFailuresNameTheFile) {
  TempDir dir;
  const std::string missing = dir.file("missing.esp");
  // Caught by hand, not with EXPECT_THROW, because the message itself is checked for the path.
  try {
    files().openRead(missing);
    FAIL() << "opened a file that does not exist";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
  }
  EXPECT_THROW(files().openRead(dir.path().string()), FileError);
  EXPECT_THROW(files().status(missing), FileError);
  EXPECT_THROW(files().remove(missing), FileError);
}

TEST(FileSystem, CreateNewWritesAppendsAndPatchesInPlace) {
  TempDir dir;
  const std::string path = dir.file("tempfile.tmp");
  auto output = files().createNew(path);
  // Seven bytes with a zero in the middle, then five more, make 12. The patch at offset 4
  // overwrites the zero and the "e", giving "headXYrbooks"; it must neither lengthen the file nor
  // move the appended text.
  output->write(std::string("head\0er", 7));
  output->write("books");
  output->writeAt(4, "XY");
  EXPECT_EQ(output->size(), 12u);
  output->flush();
  output->close();
  // A second close must do no harm.
  output->close();
  EXPECT_EQ(readFile(path), "headXYrbooks");
  // Never over a file that is there already, whatever it holds.
  EXPECT_THROW(files().createNew(path), FileError);
  EXPECT_EQ(readFile(path), "headXYrbooks");
}

TEST(FileSystem, GatheredWritesAppendEveryPieceInOrder) {
  TempDir dir;
  const std::string path = dir.file("gathered.tmp");
  auto output = files().createNew(path);
  output->write("head ");
  // More pieces than one system call takes, empty ones among them.
  std::vector<std::string> texts;
  std::string expected = "head ";
  for (int i = 0; i < 2500; ++i) {
    // Every third piece is empty. The others carry their own number and 0 to 16 dots, such as
    // "20..." for 20, so a piece lost, repeated or out of place changes the text.
    texts.push_back(i % 3 == 0 ? std::string() : std::to_string(i) + std::string(i % 17, '.'));
    expected += texts.back();
  }
  // The views point into `texts`, so they are made only once it has stopped growing; a
  // reallocation would leave them dangling.
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  output->writeGathered(pieces);
  output->startFlush();
  output->writeGathered(std::vector<std::string_view>{"", "tail"});
  expected += "tail";
  EXPECT_EQ(output->size(), expected.size());
  output->flush();
  output->close();
  output->startFlush();  // closed: nothing to start
  EXPECT_EQ(readFile(path), expected);
}

TEST(FileSystem, WritesGoOnWhileStartedFlushesRunAndAFileLeftUnflushedStillEnds) {
  TempDir dir;
  std::string expected;
  {
    // The inner scope ends the output's life before the file is read back, so its destructor alone
    // has to leave all 64 blocks in place.
    auto output = files().createNew(dir.file("started.tmp"));
    for (int i = 0; i < 64; ++i) {
      const std::string block(64 * 1024, static_cast<char>('a' + i % 26));
      output->write(block);
      expected += block;
      output->startFlush();
    }
  }  // neither flushed nor closed
  EXPECT_EQ(readFile(dir.file("started.tmp")), expected);
}

TEST(FileSystem, ReplaceMovesOverAnExistingFile) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "old module");
  const std::string temp = dir.write("tempfile.tmp", "patched module");
  // Taken before the move, since afterwards the temporary path names nothing. Finding it again at
  // the target shows that the file itself moved and its bytes were not copied into the old one.
  const FileIdentity tempIdentity = files().status(temp).identity;
  files().replace(temp, module);
  EXPECT_EQ(readAll(module), "patched module");
  EXPECT_FALSE(files().exists(temp));
  EXPECT_EQ(files().status(module).identity, tempIdentity);
  // A missing source changes nothing at the target.
  EXPECT_THROW(files().replace(temp, module), FileError);
  EXPECT_EQ(readFile(module), "patched module");
}

TEST(FileSystem, StatusTellsFilesFromFoldersAndOneFileFromAnother) {
  TempDir dir;
  const std::string a = dir.write("a.esp", "12345");
  // Same size and content as the first file, so only a real identity can tell the two apart.
  const std::string b = dir.write("b.esp", "12345");
  const FileStatus status = files().status(a);
  EXPECT_EQ(status.size, 5u);
  EXPECT_FALSE(status.isDirectory);
  EXPECT_TRUE(files().status(dir.path().string()).isDirectory);
  EXPECT_TRUE(files().exists(a));
  EXPECT_TRUE(files().exists(dir.path().string()));
  EXPECT_NE(status.identity, files().status(b).identity);
  // The same file by another spelling of its path.
  const std::string again = (dir.path() / "." / "a.esp").string();
  EXPECT_EQ(files().status(again).identity, status.identity);
  files().remove(a);
  EXPECT_FALSE(files().exists(a));
}

TEST(FileSystem, LastWriteTimeIsKeptExactly) {
  TempDir dir;
  const std::string path = dir.write("a.esp", "x");
  // Whole 100 ns ticks, the finest time both systems keep; before and after 1970.
  const FileTime times[] = {{1'061'769'600, 123'456'700}, {946'684'799, 0}, {-86'400, 500}};
  // Seconds may be negative while nanoseconds still count forward: the last entry is 500 ns after
  // the second -86400.
  for (const FileTime& time : times) {
    files().setLastWrite(path, time);
    const FileTime got = files().status(path).lastWrite;
    EXPECT_EQ(got.seconds, time.seconds);
    EXPECT_EQ(got.nanoseconds, time.nanoseconds);
  }
  EXPECT_THROW(files().setLastWrite(dir.file("missing.esp"), times[0]), FileError);
}

TEST(FileSystem, BothTimesAreSetAndTheAccessTimeReadBack) {
  TempDir dir;
  const std::string path = dir.write("a.esp", "x");
  // Access time comes first, then write time. The two differ in both parts, so swapping them would
  // show.
  files().setTimes(path, {1'300'000'000, 700}, {1'061'769'600, 123'456'700});
  const FileStatus status = files().status(path);
  EXPECT_EQ(status.lastAccess, (FileTime{1'300'000'000, 700}));
  EXPECT_EQ(status.lastWrite, (FileTime{1'061'769'600, 123'456'700}));
}

#ifndef _WIN32
// Another run that holds the module replaces it and lets go; a hold taken meanwhile must
// end on the file the path names, or two runs would each hold "the module".
TEST(FileSystem, HoldIsOnTheFileThePathNamesAfterTheLock) {
  TempDir dir;
  const std::string path = dir.write("a.esp", "module");
  std::atomic<bool> stop{false};
  std::atomic<int> replaced{0};
  std::thread other([&] {
    for (int n = 0; !stop; ++n) {
      try {
        // The hold lasts until the end of the try block, so the replace happens under it. A round
        // that fails is dropped, and the next one uses a new file name.
        const auto held = files().openHeld(path);
        const std::string next = dir.write("next" + std::to_string(n), "module");
        files().replace(next, path);
        ++replaced;
      } catch (const FileError&) {
      }
    }
  });
  int wrong = 0;
  int held = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  // Runs for at least half a second and until 200 replaces have happened, so a slow machine still
  // gets enough chances for the race.
  while (std::chrono::steady_clock::now() < until || replaced < 200) {
    try {
      const auto hold = files().openHeld(path);
      ++held;
      // Compared while the hold is alive. The other thread replaces only under its own hold, so a
      // difference means this hold is on a file already replaced.
      if (hold->identity() != files().status(path).identity) ++wrong;
    } catch (const FileError&) {
    }
  }
  stop = true;
  other.join();
  // Without a single hold the check for wrong ones would pass having tested nothing.
  EXPECT_GT(held, 0);
  EXPECT_EQ(wrong, 0) << "of " << held << " holds, " << replaced << " replaces";
}

// A member of the module's group who is not its owner keeps the group on the new file.
TEST(FileSystem, GroupIsGivenAloneWhereTheOwnerCannotBe) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  // The child gives up root before it creates its file here, so the folder must be writable by
  // others.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::string path = dir.file("made.tmp");
  constexpr uid_t kUser = 60001;
  constexpr gid_t kOwnGroup = 60001;
  constexpr gid_t kModuleGroup = 60002;
  // Dropping root cannot be undone within a process, so a child does it and the parent stays root.
  // The child reports by exit code: 2 if the ids could not be changed, 3 for a FileError.
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t groups[] = {kModuleGroup};
    // The user id goes last, because setting the groups needs the root rights it gives up.
    if (::setgroups(1, groups) != 0 || ::setgid(kOwnGroup) != 0 || ::setuid(kUser) != 0) _exit(2);
    try {
      files().createNew(path)->close();
      // An ordinary user cannot give a file to owner 0 but may give it a group they belong to. The
      // call must still set the group, and without throwing.
      files().setOwner(path, 0, kModuleGroup);
    } catch (const FileError&) {
      _exit(3);
    }
    // `_exit` skips destructors and exit handlers, so the child neither removes the parent's
    // folder nor carries on with the test run.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(files().status(path).owner, kUser);
  EXPECT_EQ(files().status(path).group, kModuleGroup);
}
#endif

}  // namespace
}  // namespace qs
