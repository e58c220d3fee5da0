// qspatch.exe under Wine against the Linux qspatch: the same modules, one copy in the private
// prefix's drive C: and one on the host, must give the same exit status, the same text and the
// same bytes. Paths are given relative to each copy's folder, so that the texts can agree.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "host_process.h"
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

  void writeBoth(const std::string& name, std::string_view bytes) const {
    for (const std::filesystem::path& side : {windowsSide_, linuxSide_.path()}) {
      test::writeFileAt(side / name, bytes);
    }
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

TEST_F(QspatchUnderWine, IndexAndRefPrintTheSameTables) {
  writeBoth("reference.dat", test::patchCaseReference());
  for (const test::PatchCase& c : test::patchCases()) {
    writeBoth(c.name, c.module);
    expectAlike({"index", c.name});
  }
  expectAlike({"ref", "reference.dat"});
  expectAlike({"ref"});
}

}  // namespace
}  // namespace qs
