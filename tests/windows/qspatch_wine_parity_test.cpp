// qspatch.exe under Wine against the Linux qspatch: the same modules, one copy in the private
// prefix's drive C: and one on the host, must give the same exit status, the same text and the
// same bytes. Paths are given relative to each copy's folder, so that the texts can agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include "host_process.h"
#include "platform/file_system.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/temp_dir.h"
#include "support/wine_prefix.h"
#include "wine_prefix_run.h"

namespace qs {
namespace {

using Args = std::vector<std::string>;

class QspatchUnderWine : public testing::Test {
 protected:
  void SetUp() override {
    const auto prefix = test::privateWinePrefix();
    if (!prefix) GTEST_SKIP() << "needs the private prefix of scripts/test_windows.sh";
    std::random_device random;
    windowsSide_ = *prefix / "drive_c" / ("qs-parity-" + std::to_string(random()));
    std::filesystem::create_directories(windowsSide_);
  }
  void TearDown() override {
    if (!windowsSide_.empty()) std::filesystem::remove_all(windowsSide_);
  }

  // The same file on both sides, with the same last-write time (two writes may fall on either
  // side of a tick of the file system's clock).
  void writeBoth(const std::string& name, std::string_view bytes) const {
    for (const std::filesystem::path& side : {windowsSide_, linuxSide_.path()}) {
      test::writeFileAt(side / name, bytes);
    }
    setTimeOfBoth(name, std::chrono::floor<std::chrono::seconds>(
                            std::filesystem::last_write_time(linuxSide_.path() / name)));
  }

  // Runs both with the same arguments and expects the same outcome.
  void expectAlike(const Args& args) const {
    SCOPED_TRACE(testing::PrintToString(args));
    Args linuxArgs = {QS_QSPATCH_LINUX};
    linuxArgs.insert(linuxArgs.end(), args.begin(), args.end());
    const test::ProgramRun onLinux = test::runProgram(linuxArgs, linuxSide_.path());
    Args windowsArgs = {QS_WINDOWS_BIN_DIR "/qspatch.exe"};
    windowsArgs.insert(windowsArgs.end(), args.begin(), args.end());
    const test::ProgramRun onWindows = test::runWine(windowsArgs, windowsSide_);
    EXPECT_EQ(onWindows.status, onLinux.status) << onWindows.err;
    EXPECT_EQ(onWindows.out, onLinux.out);
    EXPECT_EQ(onWindows.err, onLinux.err);
  }

  // Both copies: the same names, the same bytes and the same last-write times, and no
  // temporary file left.
  void expectSameFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(linuxSide_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> windowsNames;
    for (const auto& entry : std::filesystem::directory_iterator(windowsSide_)) {
      windowsNames.push_back(entry.path().filename().string());
    }
    std::sort(windowsNames.begin(), windowsNames.end());
    EXPECT_EQ(windowsNames, names);
    for (const std::string& name : names) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(test::readFile((windowsSide_ / name).string()),
                test::readFile((linuxSide_.path() / name).string()));
      EXPECT_EQ(std::filesystem::last_write_time(windowsSide_ / name),
                std::filesystem::last_write_time(linuxSide_.path() / name));
    }
  }

  void setTimeOfBoth(const std::string& name, std::filesystem::file_time_type time) const {
    std::filesystem::last_write_time(windowsSide_ / name, time);
    std::filesystem::last_write_time(linuxSide_.path() / name, time);
  }

  std::filesystem::path windowsSide_;
  test::TempDir linuxSide_;
};

TEST_F(QspatchUnderWine, ScanAnswersAlikeForEveryPatchCase) {
  writeBoth("reference.dat", test::patchCaseReference());
  Args args = {"scan", "--ref", "reference.dat"};
  int needing = 0;
  for (const test::PatchCase& c : test::patchCases()) {
    writeBoth(c.name, c.module);
    args.push_back(c.name);
    needing += c.needsPatch ? 1 : 0;
  }
  ASSERT_GT(needing, 0);
  expectAlike(args);
}

TEST_F(QspatchUnderWine, ScanUsesTheReferenceFileBesideTheProgram) {
  test::Book listed;
  listed.model = "m\\Text_Quarto_02.nif";
  writeBoth("listed.esp", test::headerRecord() + test::bookRecord(listed));
  test::Book unlisted;
  unlisted.model = "m\\Not_Listed.nif";
  writeBoth("unlisted.esp", test::headerRecord() + test::bookRecord(unlisted));
  expectAlike({"scan", "listed.esp", "unlisted.esp"});
}

TEST_F(QspatchUnderWine, PatchWritesTheSameBytesAndKeepsTheSameTimes) {
  writeBoth("reference.dat", test::patchCaseReference());
  // Whole 100 ns ticks: the finest time that both systems keep.
  const auto time = std::chrono::floor<std::chrono::seconds>(
                        std::filesystem::file_time_type::clock::now() - std::chrono::hours(9000)) +
                    std::chrono::nanoseconds(1'234'500);
  const std::vector<test::PatchCase> cases = test::patchCases();
  Args args = {"patch", "--ref", "reference.dat"};
  std::vector<const test::PatchCase*> needing;
  for (const test::PatchCase& c : cases) {
    writeBoth(c.name, c.module);
    setTimeOfBoth(c.name, time);
    args.push_back(c.name);
    if (c.needsPatch) needing.push_back(&c);
  }
  ASSERT_GE(needing.size(), 2u);
  const test::PatchCase& withBackup = *needing[0];
  const test::PatchCase& patched = *needing[1];
  writeBoth(withBackup.name + ".bak", "an older backup");
  const auto onLinux = [&](const std::string& name) {
    return test::readFile((linuxSide_.path() / name).string());
  };

  // Without a terminal to ask, a module whose backup exists is left as it is.
  expectAlike(args);
  expectSameFiles();
  EXPECT_EQ(onLinux(withBackup.name), withBackup.module);
  EXPECT_EQ(onLinux(withBackup.name + ".bak"), "an older backup");
  EXPECT_NE(onLinux(patched.name), patched.module);
  EXPECT_EQ(onLinux(patched.name + ".bak"), patched.module);
  EXPECT_EQ(std::filesystem::last_write_time(linuxSide_.path() / patched.name), time);

  args.insert(args.begin() + 1, "--yes");
  expectAlike(args);
  expectSameFiles();
  EXPECT_EQ(onLinux(withBackup.name + ".bak"), withBackup.module);
}

TEST_F(QspatchUnderWine, IndexAndRefPrintTheSameTables) {
  writeBoth("reference.dat", test::patchCaseReference());
  for (const test::PatchCase& c : test::patchCases()) {
    writeBoth(c.name, c.module);
    expectAlike({"index", c.name});
  }
  expectAlike({"ref", "reference.dat"});
  expectAlike({"ref"});
}

// A native run holds the module: qspatch.exe under Wine leaves it until the hold ends. Wine
// takes the unshared open for itself alone; the byte-range lock is what reaches the host.
TEST_F(QspatchUnderWine, ANativeHoldKeepsTheWindowsBuildOffTheModule) {
  writeBoth("reference.dat", test::patchCaseReference());
  const std::vector<test::PatchCase> cases = test::patchCases();
  const auto needy = std::find_if(cases.begin(), cases.end(),
                                  [](const test::PatchCase& c) { return c.needsPatch; });
  ASSERT_NE(needy, cases.end());
  writeBoth(needy->name, needy->module);
  const std::string module = (windowsSide_ / needy->name).string();
  {
    const auto held = systemFileSystem().openHeld(module);
    ASSERT_TRUE(held->isHeld());
    const test::ProgramRun run = test::runWine({QS_WINDOWS_BIN_DIR "/qspatch.exe", "patch", "--yes",
                                                "--ref", "reference.dat", needy->name},
                                               windowsSide_);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "unchanged\t" + needy->name +
                           ": another program is patching it.\n0 module(s) patched\n");
    EXPECT_EQ(test::readFile(module), needy->module);
    EXPECT_FALSE(std::filesystem::exists(module + ".bak"));
  }
  const test::ProgramRun free = test::runWine(
      {QS_WINDOWS_BIN_DIR "/qspatch.exe", "patch", "--yes", "--ref", "reference.dat", needy->name},
      windowsSide_);
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(test::readFile(module + ".bak"), needy->module);
}

}  // namespace
}  // namespace qs
