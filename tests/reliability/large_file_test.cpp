// A module of 2 GiB or more cannot be addressed by the format's 32-bit offsets: it is refused
// with the module error before any of it is read. Sparse files stand in for real ones.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "control/form.h"
#include "killing_file_system.h"
#include "module/read_stream.h"
#include "support/fake_registry.h"
#include "support/module_writer.h"
#include "support/scripted_toolkit.h"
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
    EXPECT_EQ(counting.bytesMapped, 0u);
  }
}

TEST(HugeModule, ScanShowsTheModuleErrorAndPatchesNothing) {
  test::TempDir folder;
  const std::string path = sparseModule(folder, uint64_t{1} << 31);
  ASSERT_FALSE(path.empty());
  test::KillingFileSystem counting(systemFileSystem());
  test::ScriptedToolkit toolkit;
  test::FakeRegistry registry;
  TForm1 form(toolkit, Services{counting, registry, QS_REFERENCE_FILE});
  form.FormCreate();
  const uint64_t readAtStart = counting.bytesRead;  // the data file
  const uint64_t mappedAtStart = counting.bytesMapped;
  toolkit.fileChoices.push_back(std::vector<std::string>{path});
  form.click(TBItem1);
  form.click(TBItem4);
  EXPECT_EQ(toolkit.texts(test::BoxKind::Plain),
            std::vector<std::string>{"Error when loading module..\r\r" + path});
  EXPECT_EQ(form.lvpatch.rowCount(), 0u);
  EXPECT_EQ(counting.bytesRead, readAtStart);
  EXPECT_EQ(counting.bytesMapped, mappedAtStart);
}

// qspatch itself, in a process of its own whose peak memory and error text the parent reads.
struct ChildRun {
  int exitCode = -1;
  long peakKiB = 0;
  std::string err;
};

ChildRun runQspatch(const std::vector<std::string>& args) {
  const std::string program =
      (std::filesystem::path(QS_REFERENCE_FILE).parent_path() / "qspatch").string();
  int pipeEnds[2];
  ChildRun run;
  if (::pipe(pipeEnds) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[512];
  ssize_t got = 0;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) run.err.append(buffer, got);
  ::close(pipeEnds[0]);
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
  for (const char* verb : {"index", "scan", "patch"}) {
    SCOPED_TRACE(verb);
    const ChildRun run = runQspatch({verb, path});
    EXPECT_EQ(run.exitCode, cli::kExitUnreadable) << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_LT(run.peakKiB, 256 * 1024);  // far below the 4 GiB it would take to read it
  }
  EXPECT_EQ(std::filesystem::file_size(path), (uint64_t{1} << 32) + 100);
}

}  // namespace
}  // namespace qs
