/*
 * Runs the scan and patch verbs with --openmw and --openmw-config over a throwaway home, global
 * file and game folder, and checks exit status, printed lines and the files afterwards. The
 * fixture lays out both configurations and their modules before a test starts, and runVerb hands
 * the verbs the places worked out from that layout. Tests then rewrite, remove or spoil a
 * configuration and run the verb again, so what a run sees is whatever lies on disk at that
 * moment. The printed paths show which data folder won a name and which configuration was read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "cli/verbs.h"
#include "control/openmw_places.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/temp_dir.h"
#include "support/wine_prefix.h"  // writeFileAt

namespace qs {
namespace {

using test::Lines;
using Outcome = test::QspatchRun;
namespace fs = std::filesystem;

// The scans here expect "Yes" for these bytes, while a file made of the header record alone counts
// as clean. SetUp uses that difference to show which of two copies was read.
std::string needsPatchModule() {
  return test::headerRecord() + test::bookRecord({});
}

// A fake home with the engine's plain configuration over a global file of the test's own, and
// the Flatpak's beside it; the game's data in a folder whose name has a blank.
class OpenMwOption : public testing::Test {
 protected:
  void SetUp() override {
    home = dir.path() / "home";
    game = dir.path() / "Morrowind" / "Data Files";
    userData = home / ".local/share/openmw/data";
    flatpakData = home / ".var/app/org.openmw.OpenMW/data/openmw/data";
    // This folder's copy of Plain Books.esp is clean and the game's needs the patch, so a "Yes"
    // for that name proves that the user's folder was preferred.
    test::writeFileAt(dir.path() / "global.cfg",
                      "data=" + (dir.path() / "global data").string() + "\n");
    // Mixes what a real list may hold: a remark, CRLF line ends, a quoted path with a blank,
    // ?userdata? standing for the folder of this configuration, and entries the verbs leave out.
    // Of the five content lines two count as modules, Plain Books.esp and mine.omwaddon.
    test::writeFileAt(home / ".config/openmw/openmw.cfg",
                      "# written by the launcher\r\n"
                      "data=\"" +
                          game.string() +
                          "\"\r\n"
                          "data-local=\"?userdata?data\"\r\n"
                          "content=Morrowind.esm\r\ncontent=Quillspin_1.esm\r\n"
                          "content=Plain Books.esp\r\n"
                          "content=scripts.omwscripts\r\ncontent=mine.omwaddon\r\n");
    // The same ?userdata? has to lead to flatpakData here, not to userData. Flat.esp lies nowhere
    // else, so its line shows that this configuration was read.
    test::writeFileAt(home / ".var/app/org.openmw.OpenMW/config/openmw/openmw.cfg",
                      "data=\"?userdata?data\"\ncontent=Flat.esp\n");
    // A master is never patched, even when it needs it; a later folder wins a name.
    test::writeFileAt(game / "Morrowind.esm", needsPatchModule());
    // The master a patched plugin gains. It lies in a data folder and is listed before Plain
    // Books.esp, so patching with the layout as it stands prints no warning.
    test::writeFileAt(game / "Quillspin_1.esm", test::headerRecord());
    test::writeFileAt(dir.path() / "global data" / "Plain Books.esp", test::headerRecord());
    // Spelled in another case than its content line: the name has to be found regardless of case,
    // and the printed lines carry the spelling on disk.
    test::writeFileAt(game / "plain books.ESP", needsPatchModule());
    test::writeFileAt(userData / "Mine.omwaddon", test::headerRecord());
    test::writeFileAt(flatpakData / "Flat.esp", needsPatchModule());
    reference = dir.write("ref.dat", test::patchCaseReference());
  }

  // Works out the installs anew on each call from the test's own home and global.cfg, so a test
  // may change a configuration between two calls.
  Outcome runVerb(const std::vector<std::string>& args) {
    return test::runQspatch(
        args, test::onThisMachine(registry, reference,
                                  linuxOpenMwInstalls(home.string(), "", "",
                                                      (dir.path() / "global.cfg").string())));
  }

  test::TempDir dir;
  test::FakeRegistry registry;
  fs::path home, game, userData, flatpakData;
  std::string reference;
};

// OpenMW refuses to start unless the master a patched plugin gained is listed before it and
// lies in a data folder: a warning says which is wanting, and nothing where all is in place.
TEST_F(OpenMwOption, PatchWarnsWhereOpenMwCannotLoadTheMasterThePluginGains) {
  const std::string plugin = (game / "plain books.ESP").string();
  const std::string gains =
      "warning\tThe patched plugin plain books.ESP now needs the master Quillspin_1.esm, which ";
  const std::string listed = "content=Morrowind.esm\ncontent=Plain Books.esp\n";
  struct Case {
    const char* name;
    std::string content;  // the user's content lines
    bool inFolder;        // the master in the game's data folder
    std::string warning;  // empty: none
  };
  // The rows cross two conditions, the master listed before the plugin and the master in a data
  // folder. With both wanting, the reasons are joined in one warning. A master listed after its
  // plugin counts as not listed, and QUILLSPIN_1.esm in the last row shows that case does not
  // matter.
  const Case cases[] = {
      {"nowhere", listed, false,
       gains +
           "none of openmw.cfg's data= folders holds and openmw.cfg's content list does not name "
           "before it: OpenMW will not start. Put Quillspin_1.esm into one of those folders and "
           "add the line content=Quillspin_1.esm to openmw.cfg above its own (or tick it in the "
           "launcher's data files, above it)."},
      {"not listed", listed, true,
       gains + "openmw.cfg's content list does not name before it: OpenMW will not start. Add the "
               "line content=Quillspin_1.esm to openmw.cfg above its own (or tick it in the "
               "launcher's data files, above it)."},
      {"listed after", listed + "content=quillspin_1.esm\n", true,
       gains + "openmw.cfg's content list does not name before it: OpenMW will not start. Add the "
               "line content=Quillspin_1.esm to openmw.cfg above its own (or tick it in the "
               "launcher's data files, above it)."},
      {"listed, in no folder", "content=Quillspin_1.esm\n" + listed, false,
       gains + "none of openmw.cfg's data= folders holds: OpenMW will not start. Put "
               "Quillspin_1.esm into one of those folders."},
      {"in place", "content=Morrowind.esm\ncontent=QUILLSPIN_1.esm\ncontent=Plain Books.esp\n",
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the list from SetUp, which named Mine.omwaddon too; now Plain Books.esp is the one
    // module, hence no "clean" line below.
    test::writeFileAt(home / ".config/openmw/openmw.cfg",
                      "data=\"" + game.string() + "\"\n" + c.content);
    // The round before left this file patched and a backup beside it. The module is put back here,
    // and --yes below lets the leftover backup be replaced without a terminal.
    test::writeFileAt(game / "plain books.ESP", needsPatchModule());
    fs::remove(game / "Quillspin_1.esm");
    if (c.inFolder) test::writeFileAt(game / "Quillspin_1.esm", test::headerRecord());
    const Outcome outcome = runVerb({"patch", "--yes", "--openmw", "--ref", reference});
    EXPECT_EQ(outcome.status, cli::kExitOk) << outcome.err;
    // The warning stands directly after the line of its plugin and before the count, and the exit
    // status stays kExitOk with or without it.
    Lines expected = {"patched\t" + plugin};
    if (!c.warning.empty()) expected.push_back(c.warning);
    expected.push_back("1 module(s) patched");
    EXPECT_EQ(outcome.lines(), expected);
  }
}

TEST_F(OpenMwOption, ScanTakesThePlainConfigurationsPluginsBeforeTheFlatpaks) {
  const Outcome outcome = runVerb({"scan", "--openmw", "--ref", reference});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  // In the patch list's order: the home's folder before the game's.
  EXPECT_EQ(outcome.lines(), (Lines{"No\t" + (userData / "Mine.omwaddon").string(),
                                    "Yes\t" + (game / "plain books.ESP").string(),
                                    "1 of 2 module(s) need patching"}));
  // scripts.omwscripts is listed but was never written to disk: such an entry is passed over
  // without a complaint.
  EXPECT_EQ(outcome.err, "");

  // With the user's file gone the Flatpak's configuration takes over, even though global.cfg is
  // still there.
  fs::remove(home / ".config/openmw/openmw.cfg");
  const Outcome flatpak = runVerb({"scan", "--openmw", "--ref", reference});
  EXPECT_EQ(flatpak.status, cli::kExitNeedsPatch) << flatpak.err;
  EXPECT_EQ(flatpak.lines(), (Lines{"Yes\t" + (flatpakData / "Flat.esp").string(),
                                    "1 of 1 module(s) need patching"}));
}

TEST_F(OpenMwOption, PatchRewritesTheContentListsPluginsAndLeavesTheMaster) {
  const std::string master = test::readFile((game / "Morrowind.esm").string());
  const Outcome outcome = runVerb({"patch", "--openmw", "--yes", "--ref", reference});
  EXPECT_EQ(outcome.status, cli::kExitOk) << outcome.err;
  EXPECT_EQ(outcome.lines(),
            (Lines{"clean\t" + (userData / "Mine.omwaddon").string(),
                   "patched\t" + (game / "plain books.ESP").string(), "1 module(s) patched"}));
  EXPECT_EQ(test::readFile((game / "Morrowind.esm").string()), master);
  EXPECT_FALSE(fs::exists(game / "Morrowind.esm.bak"));
  // A second look at the same list finds nothing left to do: the patched plugin now counts as
  // clean, and both modules are still in the total.
  EXPECT_EQ(runVerb({"scan", "--openmw", "--ref", reference}).lines().back(),
            "0 of 2 module(s) need patching");
}

// Mine.omwaddon must not turn up, since the user's own list is not consulted. Gone.esp is reported
// on standard error under the data folder and left out of the total, hence "1 of 1"; its absence
// decides the exit status over the module that needs patching.
TEST_F(OpenMwOption, ANamedConfigurationIsReadAloneAndAMissingPluginIsReported) {
  const std::string named = dir.write("elsewhere.cfg", "data=\"" + game.string() +
                                                           "\"\ncontent=Gone.esp\n"
                                                           "content=Plain Books.esp\n");
  const Outcome outcome = runVerb({"scan", "--openmw-config", named, "--ref", reference});
  EXPECT_EQ(outcome.status, cli::kExitUnreadable);
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + (game / "plain books.ESP").string(),
                                    "1 of 1 module(s) need patching"}));
  EXPECT_NE(outcome.err.find("cannot open " + (game / "Gone.esp").string()), std::string::npos)
      << outcome.err;
}

// global.cfg stays in place but does not count as a configuration found. The count line is still
// printed, so the exit status and the message are what tell this from an empty list.
TEST_F(OpenMwOption, NoConfigurationIsAFailureThatSaysWhereItLooked) {
  fs::remove(home / ".config/openmw/openmw.cfg");
  fs::remove(home / ".var/app/org.openmw.OpenMW/config/openmw/openmw.cfg");
  const Outcome outcome = runVerb({"scan", "--openmw", "--ref", reference});
  EXPECT_EQ(outcome.status, cli::kExitUnreadable);
  EXPECT_EQ(outcome.lines(), Lines{"0 of 0 module(s) need patching"});
  EXPECT_NE(outcome.err.find("no OpenMW configuration found; looked for " +
                             (home / ".config/openmw/openmw.cfg").string()),
            std::string::npos)
      << outcome.err;

  const Outcome named =
      runVerb({"scan", "--openmw-config", (dir.path() / "none.cfg").string(), "--ref", reference});
  EXPECT_EQ(named.status, cli::kExitUnreadable);
  EXPECT_NE(named.err.find("cannot open " + (dir.path() / "none.cfg").string()), std::string::npos)
      << named.err;
}

// A list that is there but cannot be read is a failure that names it, never "0 of 0", exit 0.
TEST_F(OpenMwOption, AConfigurationThatCannotBeReadIsAFailureThatNamesIt) {
  const fs::path user = home / ".config/openmw/openmw.cfg";
  const fs::path global = dir.path() / "global.cfg";
  const fs::path named = dir.path() / "named.cfg";
  struct Case {
    const char* what;
    fs::path broken;  // made a folder or a FIFO
    bool fifo;
    std::vector<std::string> args;
  };
  // The second row leaves the user's file in order: a broken global file alone is enough to fail.
  // Opening a FIFO to read normally waits for a writer, so the last row also shows that the run
  // returns.
  const std::vector<Case> cases = {
      {"the user's file a folder", user, false, {"--openmw"}},
      {"the global file a folder", global, false, {"--openmw"}},
      {"the named file a folder", named, false, {"--openmw-config", named.string()}},
      {"the named file a FIFO", named, true, {"--openmw-config", named.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The named file does not exist beforehand; kept is then empty and nothing is written back at
    // the end of the round.
    const std::string kept = fs::exists(c.broken) ? test::readFile(c.broken.string()) : "";
    fs::remove(c.broken);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(c.broken.c_str(), 0644), 0);
    } else {
      fs::create_directories(c.broken);
    }
    std::vector<std::string> args = {"scan", "--ref", reference};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = runVerb(args);
    EXPECT_EQ(outcome.status, cli::kExitUnreadable) << outcome.err;
    EXPECT_NE(outcome.err.find("cannot read " + c.broken.string() + ": "), std::string::npos)
        << outcome.err;
    // Takes away a folder and a FIFO alike. The old file must return before the next round, which
    // relies on the other configurations being readable.
    fs::remove_all(c.broken);
    if (!kept.empty()) test::writeFileAt(c.broken, kept);
  }
}

}  // namespace
}  // namespace qs
