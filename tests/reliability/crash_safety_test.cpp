// "Patch Modules " killed by SIGKILL in a child process, at every step of the file layer and
// at bytes spread over everything it writes. After each kill the module is the original or the
// whole patched module (with the original last-write time), the backup is absent, the old one
// or the original, and a later run leaves the patched module, its backup and nothing else.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/form.h"
#include "killing_file_system.h"
#include "module/module_index.h"
#include "patch/restore.h"
#include "patch/rewriter.h"
#include "support/fake_registry.h"
#include "support/module_writer.h"
#include "support/patch_run.h"
#include "support/scripted_toolkit.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::Book;
using test::wholeFile;

constexpr FileTime kModuleTime{1'234'567'890, 123'456'789};

// Books to patch among big other records, so the backup and the rewrite each cross a 1 MiB
// block and the books move.
std::string crashModule() {
  std::string bytes = test::headerRecord();
  Book needy;
  Book scripted;
  scripted.id = "scripted";
  scripted.script = "own_script";
  for (int i = 0; i < 3; ++i) {
    bytes += test::record("MISC", test::subrecord("NAME", test::z("misc" + std::to_string(i))) +
                                      test::subrecord("DATA", std::string(400'000 + i, 'd')));
    needy.id = "needy_" + std::to_string(i);
    bytes += test::bookRecord(needy);
  }
  bytes += test::bookRecord(scripted);
  bytes += test::record("SCPT", test::subrecord("SCHD", std::string(52, 's')));
  return bytes;
}

const std::string kOldBackup = "an older backup, not this module";
const std::set<std::string> kCleanFolder = {"Crash.esp", "Crash.esp.bak"};

struct Files {
  std::optional<std::string> module;
  std::optional<std::string> backup;
  FileTime moduleTime;
  std::set<std::string> names;  // every entry of the module's folder
};

// Which file a module or backup holds, without printing megabytes.
std::string which(const std::optional<std::string>& bytes, const std::string& original,
                  const std::string& patched) {
  if (!bytes) return "absent";
  if (*bytes == original) return "the original";
  if (*bytes == patched) return "the patched module";
  if (*bytes == kOldBackup) return "the old backup";
  return std::to_string(bytes->size()) + " other bytes";
}

class CrashSafety : public testing::Test {
 protected:
  test::TempDir root;
  fs::path folder = root.path() / "Data Files";
  std::string modulePath = (folder / "Crash.esp").string();
  std::string referencePath;
  std::string original = crashModule();

  void SetUp() override {
    referencePath = root.write("QSScripts.dat",
                               test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_octavo", ""}}));
  }

  void lay(bool withOldBackup) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    root.write("Data Files/Crash.esp", original);
    systemFileSystem().setLastWrite(modulePath, kModuleTime);
    if (withOldBackup) root.write("Data Files/Crash.esp.bak", kOldBackup);
  }

  Files files() const {
    Files seen;
    if (fs::exists(modulePath)) {
      seen.module = wholeFile(modulePath);
      seen.moduleTime = systemFileSystem().status(modulePath).lastWrite;
    }
    if (fs::exists(modulePath + ".bak")) seen.backup = wholeFile(modulePath + ".bak");
    for (const auto& entry : fs::directory_iterator(folder)) {
      seen.names.insert(entry.path().filename().string());
    }
    return seen;
  }

  std::string describe(const Files& files, const std::string& patched) const {
    std::string text = "module: " + which(files.module, original, patched) +
                       ", backup: " + which(files.backup, original, patched) + ", folder:";
    for (const std::string& name : files.names) text += " " + name;
    return text;
  }

  // Patch Modules on the one module, with every backup question answered Yes; `armed` runs
  // once the data file is loaded, right before the click.
  void patchRun(FileSystem& fileSystem, const std::function<void()>& armed = {}) {
    test::ScriptedToolkit toolkit;
    toolkit.fallbackAnswer = Answer::Yes;
    test::FakeRegistry registry;
    TForm1 form(toolkit, Services{fileSystem, registry, referencePath});
    form.loadReferenceFile();
    form.lvpatch.addRow({form.lvpatch.own(modulePath), "Yes"});
    if (armed) armed();
    form.click(TBItem5);
  }

  // The same run in a child process, killed at `step` or at `byte`. True when it was killed.
  bool killedRun(std::optional<uint64_t> step, std::optional<uint64_t> byte) {
    const pid_t child = ::fork();
    if (child == 0) {
      test::KillingFileSystem killing(systemFileSystem());
      killing.flushToDisk = false;
      patchRun(killing, [&] {
        killing.steps = 0;
        killing.bytesWritten = 0;
        killing.killAtStep = step;
        killing.killAtByte = byte;
      });
      ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

// What one full run writes and how many steps it takes, and what it leaves.
struct Measured {
  uint64_t steps = 0;
  uint64_t bytes = 0;
  std::string patched;
};

TEST_F(CrashSafety, EveryKillLeavesTheOriginalOrThePatchedModuleAndALaterRunCleansUp) {
  Measured whole;
  lay(false);
  {
    test::KillingFileSystem counting(systemFileSystem());
    counting.flushToDisk = false;
    patchRun(counting, [&] { counting.steps = counting.bytesWritten = 0; });
    whole = {counting.steps, counting.bytesWritten, wholeFile(modulePath)};
  }
  ASSERT_NE(whole.patched, original);
  ASSERT_GT(whole.bytes, 2 * original.size());  // the backup and the rewrite
  {
    ReadStream stream = ReadStream::fromBytes(whole.patched);
    ModuleIndex index;
    ReportList lvdisplay = makeBookDisplayList();
    WalkObserver quiet;
    Loadsource(stream, index, lvdisplay, quiet);
    ASSERT_TRUE(index.readToEnd());
  }

  struct Point {
    std::optional<uint64_t> step;
    std::optional<uint64_t> byte;
  };
  std::vector<Point> points;
  for (uint64_t step = 1; step <= whole.steps; ++step) points.push_back({step, std::nullopt});
  std::set<uint64_t> bytes = {
      0, 1, original.size() - 1, original.size(), original.size() + 1, whole.bytes - 1};
  for (uint64_t block = uint64_t{1} << 20; block < whole.bytes; block += uint64_t{1} << 20) {
    bytes.insert({block - 1, block, block + 1});
  }
  for (int i = 1; i < 40; ++i) bytes.insert(whole.bytes * i / 40);
  for (const uint64_t byte : bytes) points.push_back({std::nullopt, byte});

  int runs = 0;
  int original_ = 0;
  int patched = 0;
  int lostOrCorrupted = 0;
  for (const bool withOldBackup : {false, true}) {
    for (const Point& point : points) {
      // What an old backup changes lies in the steps; the bytes are the same either way.
      if (withOldBackup && point.byte) continue;
      SCOPED_TRACE(testing::Message() << (withOldBackup ? "old backup, " : "no backup, ")
                                      << (point.step ? "step " : "byte ")
                                      << point.step.value_or(point.byte.value_or(0)));
      lay(withOldBackup);
      ASSERT_TRUE(killedRun(point.step, point.byte)) << "the run ended before its kill point";
      ++runs;

      const Files after = files();
      const bool isOriginal = after.module == original;
      const bool isPatched = after.module == whole.patched;
      bool sound = isOriginal || isPatched;
      if (isPatched) sound &= after.moduleTime == kModuleTime;
      if (after.backup) {
        sound &= *after.backup == original || (withOldBackup && *after.backup == kOldBackup);
      } else {
        sound &= !withOldBackup;  // a backup that was there stays until its replacement is whole
      }
      // Once the module is patched, its backup must be the original.
      if (isPatched) sound &= after.backup == original;
      for (const std::string& name : after.names) {
        sound &= name == "Crash.esp" || name == "Crash.esp.bak" ||
                 temporaryOwner(name) == std::string_view("Crash.esp");
      }
      EXPECT_TRUE(sound) << describe(after, whole.patched);
      lostOrCorrupted += sound ? 0 : 1;
      (isPatched ? patched : original_) += 1;

      test::KillingFileSystem unflushed(systemFileSystem());
      unflushed.flushToDisk = false;
      patchRun(unflushed);
      const Files later = files();
      EXPECT_TRUE(later.module == whole.patched && later.moduleTime == kModuleTime &&
                  later.backup == original && later.names == kCleanFolder)
          << "after a later run: " << describe(later, whole.patched);
    }
  }
  std::cout << "crash kill points " << runs << " (before each of " << whole.steps
            << " steps, with and without an old backup; at " << bytes.size() << " of "
            << whole.bytes << " bytes written), module left original " << original_ << ", patched "
            << patched << ", files lost or corrupted " << lostOrCorrupted << "\n";
}

// A restore killed at every step and at bytes spread over what it writes: the module is the
// one it replaces or the whole backup, the backup stays, and a later restore cleans up.
TEST_F(CrashSafety, EveryKillOfARestoreLeavesTheModuleOrItsWholeBackup) {
  const std::string current(1'500'000, 'p');  // what stands in the module's place now
  const auto layRestore = [&] {
    lay(false);
    root.write("Data Files/Crash.esp", current);
    root.write("Data Files/Crash.esp.bak", original);
    systemFileSystem().setLastWrite(modulePath, kModuleTime);
    systemFileSystem().setLastWrite(modulePath + ".bak", kModuleTime);
  };
  const auto restore = [&](FileSystem& fileSystem) {
    return restoreModule(fileSystem, modulePath, [] { return true; });
  };
  layRestore();
  uint64_t steps = 0;
  uint64_t written = 0;
  {
    test::KillingFileSystem counting(systemFileSystem());
    counting.flushToDisk = false;
    ASSERT_EQ(restore(counting).result, RestoreResult::kRestored);
    steps = counting.steps;
    written = counting.bytesWritten;
  }
  ASSERT_EQ(wholeFile(modulePath), original);
  std::vector<std::pair<std::optional<uint64_t>, std::optional<uint64_t>>> points;
  for (uint64_t step = 1; step <= steps; ++step) points.emplace_back(step, std::nullopt);
  for (const uint64_t byte :
       {uint64_t{0}, uint64_t{1}, uint64_t{1} << 20, written / 2, written - 1}) {
    points.emplace_back(std::nullopt, byte);
  }
  int kills = 0;
  int lost = 0;
  for (const auto& [step, byte] : points) {
    SCOPED_TRACE(testing::Message()
                 << (step ? "step " : "byte ") << step.value_or(byte.value_or(0)));
    layRestore();
    const pid_t child = ::fork();
    if (child == 0) {
      test::KillingFileSystem killing(systemFileSystem());
      killing.flushToDisk = false;
      killing.killAtStep = step;
      killing.killAtByte = byte;
      restore(killing);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the restore ended before its kill point";
    ++kills;
    const Files after = files();
    bool sound = (after.module == current || after.module == original) && after.backup == original;
    for (const std::string& name : after.names) {
      sound &= name == "Crash.esp" || name == "Crash.esp.bak" ||
               temporaryOwner(name) == std::string_view("Crash.esp");
    }
    EXPECT_TRUE(sound) << describe(after, current);
    lost += sound ? 0 : 1;
    EXPECT_EQ(restore(systemFileSystem()).result, RestoreResult::kRestored);
    const Files later = files();
    EXPECT_TRUE(later.module == original && later.moduleTime == kModuleTime &&
                later.backup == original && later.names == kCleanFolder)
        << "after a later restore: " << describe(later, current);
  }
  std::cout << "restore kill points " << kills << " (before each of " << steps << " steps; at 5 of "
            << written << " bytes written), files lost or corrupted " << lost << "\n";
}

}  // namespace
}  // namespace qs
