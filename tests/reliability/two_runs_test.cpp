// Two runs at once, each in its own process: one is stopped before a chosen step of the file
// layer while the other runs whole, then it goes on or is killed there. Every module ends as
// it was or correctly patched, what each run says of its module is true, no run removes a
// live run's temporary file, and one later run leaves nothing behind.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "patch/rewriter.h"
#include "support/faulty_file_system.h"
#include "support/module_writer.h"
#include "support/patch_run.h"
#include "support/temp_dir.h"
#include "support/temporary_names.h"

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::wholeFile;

// The write time lay gives both modules; a patch has to keep it, which sound and the tests check.
constexpr FileTime kTime{1'234'000'000, 500};

// A module with one book to patch behind a 200,000-byte filler record. The id goes into the book,
// so X and Y differ in content and a mix-up of the two would show.
std::string needyModule(std::string_view id) {
  test::Book book;
  book.id = std::string(id);
  return test::headerRecord() +
         test::record("MISC", test::subrecord("DATA", std::string(200'000, 'm'))) +
         test::bookRecord(book);
}

// What a run says, packed into a child's exit status.
int said(const PatchOutcome& outcome) {
  // Tens carry the result and units the refusal. An exit status keeps only 8 bits, so the sum has
  // to stay below 256 and the refusal below 10 for the parent to read the same number back.
  return static_cast<int>(outcome.result) * 10 + static_cast<int>(outcome.refusal);
}
constexpr int kSaidPatched = 0;  // kRewritten, kNone
const int kSaidBusy =
    static_cast<int>(PatchResult::kRefused) * 10 + static_cast<int>(Refusal::kBusy);
const int kSaidChanged =
    static_cast<int>(PatchResult::kRefused) * 10 + static_cast<int>(Refusal::kChanged);
// The module patched by the other run already.
const int kSaidClean = static_cast<int>(PatchResult::kNothingNeeded) * 10;

// A run stopped before one of its steps in a child process; `go` or `kill` sets it going.
class StoppedRun {
 public:
  // Starts it; false when the run ended before reaching `step`.
  bool start(const std::function<int(FileSystem&)>& run, uint64_t step) {
    // Two pipes, one for each direction: the child reports on `ready` that it has reached the
    // step, and the parent lets it go on through `go`.
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return false;
    child_ = ::fork();
    // The child closes the ends it does not use. Were it to keep the write end of `go`, its read
    // there could never see the end of the pipe if the parent died, and it would hang.
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      test::FaultyFileSystem stopping(systemFileSystem());
      // Called before the step is recorded or handed on, so the file system is exactly as the
      // preceding step left it while the child blocks in the read.
      stopping.beforeStep = [&](const test::FileStep& next) {
        if (next.number != step) return;
        char c = 'r';
        // A read of 0 bytes means the parent closed the pipe without a word; the child then leaves
        // with 99 and does not run on unsupervised.
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(99);
      };
      // _exit skips exit handlers and the flushing of buffers copied by fork, which would
      // otherwise print the parent's pending output twice.
      const int status = run(stopping);
      ::_exit(status);
    }
    ::close(ready[1]);
    ::close(go[0]);
    goFd_ = go[1];
    char c = 0;
    // Blocks until the child writes its byte or ends. The parent has closed its own write end
    // above, so a child that ends early closes the last one and the read returns 0.
    const bool reached = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return reached;
  }
  // Lets it finish; what it said.
  int go() {
    const char c = 'g';
    if (::write(goFd_, &c, 1) != 1) return -1;
    return wait();
  }
  // SIGKILL cannot be caught, so no destructor or cleanup runs in the child: its files stay as
  // they were at that step, while the kernel drops its locks.
  void kill() {
    ::kill(child_, SIGKILL);
    wait();
  }
  // Closes the pipe and reaps the child, so it may run once per start, through either go or kill.
  // A child ended by a signal gives -1, which no outcome packs to.
  int wait() {
    ::close(goFd_);
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t child_ = -1;
  int goFd_ = -1;
};

// The members build on each other in the order declared: the folder needs root, the paths need the
// folder, and lvref is loaded from the reference file written just before it. Reordering them
// would use members that are not yet built.
class TwoRuns : public testing::Test {
 protected:
  test::TempDir root;
  fs::path folder = root.path() / "Data Files";
  std::string x = (folder / "X.esp").string();
  std::string y = (folder / "Y.esp").string();
  std::string referencePath =
      root.write("QSScripts.dat", test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_s", ""}}));
  RefTable lvref = test::loadReference(systemFileSystem(), referencePath);
  std::string originalX = needyModule("x_book");
  std::string originalY = needyModule("y_book");
  std::string patchedX;
  std::string patchedY;

  // Patches each module once without interference and keeps the results as the expected bytes for
  // every later comparison.
  void SetUp() override {
    lay();
    ASSERT_EQ(said(patch(systemFileSystem(), x)), kSaidPatched);
    ASSERT_EQ(said(patch(systemFileSystem(), y)), kSaidPatched);
    patchedX = wholeFile(x);
    patchedY = wholeFile(y);
    // Without a real change, original and patched would be equal and the comparisons in the tests
    // would prove nothing.
    ASSERT_NE(patchedX, originalX);
  }

  // Puts the folder back to two unpatched modules, dropping backups and temporary files of an
  // earlier case. The times are set last because writing the files changes them.
  void lay() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    root.write("Data Files/X.esp", originalX);
    root.write("Data Files/Y.esp", originalY);
    systemFileSystem().setLastWrite(x, kTime);
    systemFileSystem().setLastWrite(y, kTime);
  }

  PatchOutcome patch(FileSystem& fileSystem, const std::string& path) {
    return test::patchAsSaved(fileSystem, path, referencePath, lvref);
  }

  // The path is captured by value, so the function stays valid after the caller's string is gone.
  // In a child it works on the copy of the fixture made by fork.
  std::function<int(FileSystem&)> patching(const std::string& path) {
    return [this, path](FileSystem& fileSystem) { return said(patch(fileSystem, path)); };
  }

  // Runs one whole patch through a counting file system that fails nothing. The second lay undoes
  // that patch, so the caller starts from unpatched modules.
  uint64_t stepsOfOneRun(const std::string& path) {
    lay();
    test::FaultyFileSystem counting(systemFileSystem());
    patch(counting, path);
    lay();
    return counting.steps.size();
  }

  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  int temporariesOf(std::string_view module) const {
    int count = 0;
    for (const std::string& name : names()) count += temporaryOwner(name) == module ? 1 : 0;
    return count;
  }
  // The module is as it was or whole and patched, with its time.
  bool sound(const std::string& path, const std::string& original, const std::string& patched) {
    const std::string bytes = wholeFile(path);
    return (bytes == original || bytes == patched) &&
           systemFileSystem().status(path).lastWrite == kTime;
  }
};

// Stops the X run before each step in turn, from step 1, where nothing is done yet, to the last,
// where one step is left. The Y run must succeed at every one of these points.
TEST_F(TwoRuns, OnTwoModulesOfOneFolderEachPatchesItsOwn) {
  const uint64_t steps = stepsOfOneRun(x);
  int stops = 0;
  int liveSeen = 0;
  for (uint64_t step = 1; step <= steps; ++step) {
    SCOPED_TRACE(testing::Message() << "X stopped before step " << step);
    lay();
    StoppedRun first;
    ASSERT_TRUE(first.start(patching(x), step));
    ++stops;
    // The first run is stopped, so its files cannot change by themselves; a different count after
    // the second run can only be the second run's doing.
    const int liveTemporaries = temporariesOf("X.esp");
    liveSeen += liveTemporaries > 0 ? 1 : 0;
    EXPECT_EQ(said(patch(systemFileSystem(), y)), kSaidPatched);
    EXPECT_EQ(wholeFile(y), patchedY);
    EXPECT_EQ(temporariesOf("X.esp"), liveTemporaries) << "the second run took a live file";
    EXPECT_EQ(first.go(), kSaidPatched);
    EXPECT_EQ(wholeFile(x), patchedX);
    EXPECT_EQ(systemFileSystem().status(x).lastWrite, kTime);
    EXPECT_EQ(names(), (std::set<std::string>{"X.esp", "X.esp.bak", "Y.esp", "Y.esp.bak"}));
  }
  // At least one stop must have met a temporary file of X, or the check that it survives would
  // have been empty.
  EXPECT_GT(liveSeen, 0);
  std::cout << "two runs, two modules of one folder: " << stops << " stops, " << liveSeen
            << " with the first run's temporary file present\n";
}

// Goes through all stops twice, first letting the stopped run go on and then killing it, so 40
// steps would make 80 cases.
TEST_F(TwoRuns, OnOneModuleOneWaitsItsTurnWhetherTheOtherGoesOnOrDies) {
  const uint64_t steps = stepsOfOneRun(x);
  int busy = 0;
  int cases = 0;
  int unsound = 0;
  for (const bool dies : {false, true}) {
    for (uint64_t step = 1; step <= steps; ++step) {
      SCOPED_TRACE(testing::Message()
                   << "first run " << (dies ? "killed" : "stopped") << " before step " << step);
      lay();
      StoppedRun first;
      ASSERT_TRUE(first.start(patching(x), step));
      ++cases;
      // Only the second run can touch the module while the first is stopped, so a refusal must
      // leave exactly these bytes.
      const std::string before = wholeFile(x);
      const int second = said(patch(systemFileSystem(), x));
      // What the second run says is so.
      if (second == kSaidPatched || second == kSaidClean) {
        EXPECT_EQ(wholeFile(x), patchedX);
      } else {
        EXPECT_TRUE(second == kSaidBusy || second == kSaidChanged) << second;
        EXPECT_EQ(wholeFile(x), before);
        busy += second == kSaidBusy ? 1 : 0;
      }
      if (dies) {
        first.kill();
      } else {
        const int first_ = first.go();
        if (first_ == kSaidPatched || first_ == kSaidClean) {
          EXPECT_EQ(wholeFile(x), patchedX);
        } else {
          EXPECT_TRUE(first_ == kSaidChanged || first_ == kSaidBusy) << first_;
        }
        // Two runs that both give way would leave the module unpatched with nobody to blame, so
        // one of them has to have done the work or found it done.
        EXPECT_TRUE(first_ == kSaidPatched || second == kSaidPatched || second == kSaidClean)
            << "neither patched: " << first_ << ", " << second;
      }
      // A backup may be absent if the first run died early, but one that exists must hold the
      // original: a copy of the patched module would lose the user's data.
      const bool ok = sound(x, originalX, patchedX) &&
                      (!fs::exists(x + ".bak") || wholeFile(x + ".bak") == originalX);
      EXPECT_TRUE(ok);
      unsound += ok ? 0 : 1;

      // One later run: the module patched, its backup the original, nothing else.
      const int later = said(patch(systemFileSystem(), x));
      // Patched if neither earlier run got as far as replacing the module, nothing needed if one
      // did.
      EXPECT_TRUE(later == kSaidPatched || later == kSaidClean) << later;
      EXPECT_EQ(wholeFile(x), patchedX);
      EXPECT_EQ(wholeFile(x + ".bak"), originalX);
      // The exact set shows that temporary files of a killed run are gone too. Y has no backup
      // because this test never patches it.
      EXPECT_EQ(names(), (std::set<std::string>{"X.esp", "X.esp.bak", "Y.esp"}));
    }
  }
  // Some stop must have fallen while the first run held the module, or the busy refusal was never
  // tried.
  EXPECT_GT(busy, 0);
  std::cout << "two runs, one module: " << cases << " (stopped before each of " << steps
            << " steps, then on or killed), second run refused as held " << busy
            << ", modules lost or corrupted " << unsound << "\n";
}

}  // namespace
}  // namespace qs
