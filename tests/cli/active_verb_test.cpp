#include <gtest/gtest.h>

#include <filesystem>

#include "cli/verbs.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/temp_dir.h"
#include "support/wine_prefix.h"  // writeFileAt, kMorrowindIni

namespace qs {
namespace {

using test::Lines;
using Outcome = test::QspatchRun;

std::string needsPatchModule() {
  return test::headerRecord() + test::bookRecord({});
}

// The game's folder on disk, named by a registry of the test's own.
class ActiveOption : public testing::Test {
 protected:
  void SetUp() override {
    game = dir.path() / "pfx" / "Morrowind";
    test::writeFileAt(game / "Morrowind.ini", test::kMorrowindIni);
    registry.value = game.string();
    data = game / "Data Files";
    // A master is never among the active plugins, even when it needs a patch.
    test::writeFileAt(data / "Morrowind.esm", needsPatchModule());
    reference = dir.write("ref.dat", test::patchCaseReference());
  }

  Outcome runVerb(const std::vector<std::string>& args) {
    const cli::Services system = cli::systemServices();
    return test::runQspatch(args, {system.fileSystem, registry, system.folders, reference});
  }

  test::TempDir dir;
  test::FakeRegistry registry;
  std::filesystem::path game;
  std::filesystem::path data;
  std::string reference;
};

TEST_F(ActiveOption, ScanFindsThePluginsThatMorrowindIniLists) {
  // kIniPlugins: "Better Bodies.esp", "Key=Value Mod.esp", "Quillspin Books.ESP"; the last on
  // disk in another case, as a case-insensitive file system lets it be.
  test::writeFileAt(data / "Better Bodies.esp", needsPatchModule());
  test::writeFileAt(data / "Key=Value Mod.esp", test::headerRecord());
  test::writeFileAt(data / "quillspin books.esp", needsPatchModule());

  const Outcome outcome = runVerb({"scan", "--ref", reference, "--active"});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + (data / "Better Bodies.esp").string(),
                                    "No\t" + (data / "Key=Value Mod.esp").string(),
                                    "Yes\t" + (data / "quillspin books.esp").string(),
                                    "2 of 3 module(s) need patching"}));
  EXPECT_EQ(outcome.err, "");
}

TEST_F(ActiveOption, ScanReportsAListedPluginThatIsMissingAndTakesPathsToo) {
  test::writeFileAt(data / "Better Bodies.esp", test::headerRecord());
  test::writeFileAt(data / "Key=Value Mod.esp", test::headerRecord());
  const std::string extra = dir.write("extra.esp", needsPatchModule());

  const Outcome outcome = runVerb({"scan", "--active", "--ref", reference, extra});
  EXPECT_EQ(outcome.status, cli::kExitUnreadable);
  // In the patch list's order: the temporary folder's extra.esp before its pfx folder.
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + extra, "No\t" + (data / "Better Bodies.esp").string(),
                                    "No\t" + (data / "Key=Value Mod.esp").string(),
                                    "1 of 3 module(s) need patching"}));
  EXPECT_NE(outcome.err.find("cannot open " + (data / "Quillspin Books.ESP").string()),
            std::string::npos)
      << outcome.err;
}

TEST_F(ActiveOption, RegistryWithoutTheGameOrWithAValueThatIsNotText) {
  registry.value.reset();
  Outcome outcome = runVerb({"scan", "--ref", reference, "--active"});
  EXPECT_NE(outcome.err.find("no install folder"), std::string::npos) << outcome.err;

  registry.notText = true;
  EXPECT_THROW(runVerb({"scan", "--ref", reference, "--active"}), RegistryError);
}

TEST_F(ActiveOption, PatchRewritesTheActivePluginsAndLeavesTheMasters) {
  test::writeFileAt(data / "Better Bodies.esp", needsPatchModule());
  test::writeFileAt(data / "Key=Value Mod.esp", test::headerRecord());
  test::writeFileAt(data / "Quillspin Books.ESP", needsPatchModule());
  const std::string master = test::readFile((data / "Morrowind.esm").string());

  const Outcome outcome = runVerb({"patch", "--active", "--yes", "--ref", reference});
  EXPECT_EQ(outcome.status, cli::kExitOk) << outcome.err;
  EXPECT_EQ(outcome.lines(),
            (Lines{"patched\t" + (data / "Better Bodies.esp").string(),
                   "clean\t" + (data / "Key=Value Mod.esp").string(),
                   "patched\t" + (data / "Quillspin Books.ESP").string(), "2 module(s) patched"}));
  EXPECT_TRUE(std::filesystem::exists(data / "Better Bodies.esp.bak"));
  EXPECT_FALSE(std::filesystem::exists(data / "Key=Value Mod.esp.bak"));
  EXPECT_EQ(test::readFile((data / "Morrowind.esm").string()), master);
  EXPECT_FALSE(std::filesystem::exists(data / "Morrowind.esm.bak"));

  // Patched, the same plugins need nothing more.
  const Outcome again = runVerb({"scan", "--active", "--ref", reference});
  EXPECT_EQ(again.status, cli::kExitOk) << again.err;
  EXPECT_EQ(again.lines().back(), "0 of 3 module(s) need patching");
}

}  // namespace
}  // namespace qs
