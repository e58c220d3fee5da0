/*
 * Runs qspatch's scan and patch on plugin lists taken from a game install or mod manager instead
 * of from paths on the command line. Each fixture builds a small install in a temporary folder,
 * and its runVerb joins the arguments with a registry and a reference file into one run, whose
 * exit status, output lines and error text the tests compare. The fixtures differ in how the game
 * is found: a fake registry, a Wine prefix's registry file, or the machine's own search under a
 * fake HOME. The last test needs no fixture and reads a Mod Organizer instance. Files that a patch
 * run rewrites must be written again before they can serve as unpatched input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/verbs.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/wine_registry.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/temp_dir.h"
#include "support/wine_prefix.h"  // writeFileAt, kMorrowindIni

namespace qs {
namespace {

using test::Lines;
using Outcome = test::QspatchRun;

// A header and one default book, which the table from patchCaseReference makes a module that needs
// a patch. The bytes are the same on every call, so tests also compare backups with a fresh call.
std::string needsPatchModule() {
  return test::headerRecord() + test::bookRecord({});
}

// The game's folder on disk, named by a registry of the test's own.
class ActiveOption : public testing::Test {
 protected:
  // Leaves the three plugins that the ini lists unwritten: each test decides which of them exist,
  // in what spelling, and whether they need a patch.
  void SetUp() override {
    game = dir.path() / "pfx" / "Morrowind";
    test::writeFileAt(game / "Morrowind.ini", test::kMorrowindIni);
    registry.value = game.string();
    data = game / "Data Files";
    // A master is never among the active plugins, even when it needs a patch.
    test::writeFileAt(data / "Morrowind.esm", needsPatchModule());
    // The master patched plugins gain, in place.
    test::writeFileAt(data / "Quillspin_1.esm", test::headerRecord());
    reference = dir.write("ref.dat", test::patchCaseReference());
  }

  // The registry is handed over anew on each call, so a test can change its fields between two
  // runs and the next run sees the change.
  Outcome runVerb(const std::vector<std::string>& args) {
    return test::runQspatch(args, test::onThisMachine(registry, reference));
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
  // needsPatchModule again, so the total must be 2 of 3. Morrowind.esm would need a patch too, and
  // would make it 3 of 4 if masters were counted.
  test::writeFileAt(data / "quillspin books.esp", needsPatchModule());

  const Outcome outcome = runVerb({"scan", "--ref", reference, "--active"});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  // The third path is expected as the disk spells it, not as the ini does.
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + (data / "Better Bodies.esp").string(),
                                    "No\t" + (data / "Key=Value Mod.esp").string(),
                                    "Yes\t" + (data / "quillspin books.esp").string(),
                                    "2 of 3 module(s) need patching"}));
  EXPECT_EQ(outcome.err, "");
}

// The game loads a plugin's masters from Data Files by itself: only a master missing there is
// worth a word, and only for plugins patched from its list.
TEST_F(ActiveOption, PatchWarnsWhenTheMasterThePluginsGainIsNotInDataFiles) {
  // Names just the two listed plugins that get patched: Key=Value Mod.esp stays clean, and
  // extra.esp came as a path, so neither belongs in the text. The spelling is again that of the
  // disk.
  const std::string warning =
      "warning\tThe patched plugins Better Bodies.esp and quillspin books.esp now need the "
      "master Quillspin_1.esm, which is not in the game's Data Files folder " +
      data.string() +
      ": the game cannot load those plugins without it. Put Quillspin_1.esm into that folder.";
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there ? "master there" : "master missing");
    // Written anew in each round, because the first round patches these files; left as they are,
    // the second round would find them clean and the expected lines would not hold.
    test::writeFileAt(data / "Better Bodies.esp", needsPatchModule());
    test::writeFileAt(data / "Key=Value Mod.esp", test::headerRecord());
    test::writeFileAt(data / "quillspin books.esp", needsPatchModule());
    // Named otherwise than the reference file has it, as a case-insensitive file system lets it be.
    std::filesystem::remove(data / "Quillspin_1.esm");
    // The header-only master under another case must be enough to silence the warning, so the
    // lookup cannot compare names byte for byte.
    if (there) test::writeFileAt(data / "QUILLSPIN_1.ESM", test::headerRecord());
    const std::string extra = dir.write("extra.esp", needsPatchModule());
    const Outcome outcome = runVerb({"patch", "--yes", "--active", "--ref", reference, extra});
    // A missing master is a warning and no failure: the exit status is the same in both rounds.
    EXPECT_EQ(outcome.status, cli::kExitOk) << outcome.err;
    // The path given last on the command line comes out first, since "extra.esp" sorts before
    // "pfx" in the temporary folder. The total below is 3: extra.esp and two listed plugins, with
    // the clean one left out.
    Lines expected = {"patched\t" + extra, "patched\t" + (data / "Better Bodies.esp").string(),
                      "clean\t" + (data / "Key=Value Mod.esp").string(),
                      "patched\t" + (data / "quillspin books.esp").string()};
    // The warning has a fixed place, after the lines of the modules and before the total, so it
    // must be added between the two.
    if (!there) expected.push_back(warning);
    expected.push_back("3 module(s) patched");
    EXPECT_EQ(outcome.lines(), expected);
  }
}

TEST_F(ActiveOption, ScanReportsAListedPluginThatIsMissingAndTakesPathsToo) {
  test::writeFileAt(data / "Better Bodies.esp", test::headerRecord());
  test::writeFileAt(data / "Key=Value Mod.esp", test::headerRecord());
  const std::string extra = dir.write("extra.esp", needsPatchModule());

  // Quillspin Books.ESP is not written, so one listed plugin cannot be opened.
  const Outcome outcome = runVerb({"scan", "--active", "--ref", reference, extra});
  // extra.esp needs a patch, yet the status is that of the unreadable plugin: the failure outranks
  // the finding.
  EXPECT_EQ(outcome.status, cli::kExitUnreadable);
  // In the patch list's order: the temporary folder's extra.esp before its pfx folder.
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + extra, "No\t" + (data / "Better Bodies.esp").string(),
                                    "No\t" + (data / "Key=Value Mod.esp").string(),
                                    "1 of 3 module(s) need patching"}));
  // With no file on disk to take the spelling from, the message keeps the one in the ini. The
  // missing plugin is not in the total either, which counts the 3 modules that were read.
  EXPECT_NE(outcome.err.find("cannot open " + (data / "Quillspin Books.ESP").string()),
            std::string::npos)
      << outcome.err;
}

TEST_F(ActiveOption, RegistryWithoutTheGameOrWithAValueThatIsNotText) {
  // No game found is a failure that says so, not "0 of 0" and exit 0.
  registry.value.reset();
  // Stands for the places a search went through. They must come back in the message in this order,
  // joined by a comma and a space.
  registry.places = {"/home/a/.wine", "/home/a/.steam/steam/steamapps/compatdata/22320/pfx"};
  for (const char* verb : {"scan", "patch"}) {
    const Outcome outcome = runVerb({verb, "--ref", reference, "--active"});
    EXPECT_EQ(outcome.status, cli::kExitUnreadable) << verb;
    EXPECT_NE(outcome.err.find("no game install found; looked in /home/a/.wine, "
                               "/home/a/.steam/steam/steamapps/compatdata/22320/pfx"),
              std::string::npos)
        << outcome.err;
  }
  registry.value = "";
  EXPECT_EQ(runVerb({"scan", "--ref", reference, "--active"}).status, cli::kExitUnreadable);

  // The value is good again, so notText is the one thing left that can make the run fail.
  registry.value = game.string();
  registry.notText = true;
  // This error is expected to leave the run as an exception, unlike the cases above, which end in
  // an exit status.
  EXPECT_THROW(runVerb({"scan", "--ref", reference, "--active"}), RegistryError);
}

// Puts four things in the place of Morrowind.ini in turn and expects the same outcome from each.
// The trace prints the kind as a number: 0 missing, 1 folder, 2 FIFO, 3 no access.
TEST_F(ActiveOption, AMorrowindIniThatCannotBeReadIsAFailureThatNamesIt) {
  const std::filesystem::path ini = game / "Morrowind.ini";
  const std::string extra = dir.write("extra.esp", needsPatchModule());
  enum class Kind { Missing, Folder, Fifo, NoAccess };
  for (const Kind kind : {Kind::Missing, Kind::Folder, Kind::Fifo, Kind::NoAccess}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // Clears what the round before left, be it a file, a folder or a FIFO; for Missing this is the
    // whole setup.
    std::filesystem::remove_all(ini);
    if (kind == Kind::Folder) std::filesystem::create_directories(ini);
    if (kind == Kind::Fifo) {
      // Opening a FIFO to read normally waits for a writer, and none ever comes here. A run that
      // opened it like a plain file would hang instead of failing.
      ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
    }
    if (kind == Kind::NoAccess) {
      if (::geteuid() == 0) continue;  // root reads it all the same
      test::writeFileAt(ini, test::kMorrowindIni);
      // Takes the permissions away after the content is written. The file can still be removed
      // later, as that depends on the folder's permissions and not on the file's own.
      std::filesystem::permissions(ini, std::filesystem::perms::none);
    }
    // The paths given beside it are still checked; the run fails all the same.
    const Outcome outcome = runVerb({"scan", "--ref", reference, "--active", extra});
    EXPECT_EQ(outcome.status, cli::kExitUnreadable) << outcome.err;
    // The total counts extra.esp alone: without the ini there is no plugin list to add to it.
    EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + extra, "1 of 1 module(s) need patching"}));
    EXPECT_NE(outcome.err.find("cannot read " + ini.string() + ": "), std::string::npos)
        << outcome.err;
  }
  std::filesystem::remove_all(ini);
}

TEST_F(ActiveOption, PatchRewritesTheActivePluginsAndLeavesTheMasters) {
  test::writeFileAt(data / "Better Bodies.esp", needsPatchModule());
  test::writeFileAt(data / "Key=Value Mod.esp", test::headerRecord());
  test::writeFileAt(data / "Quillspin Books.ESP", needsPatchModule());
  // Taken before the run to compare afterwards. The master's content would need a patch, so a run
  // that touched it would change these bytes.
  const std::string master = test::readFile((data / "Morrowind.esm").string());

  const Outcome outcome = runVerb({"patch", "--active", "--yes", "--ref", reference});
  EXPECT_EQ(outcome.status, cli::kExitOk) << outcome.err;
  EXPECT_EQ(outcome.lines(),
            (Lines{"patched\t" + (data / "Better Bodies.esp").string(),
                   "clean\t" + (data / "Key=Value Mod.esp").string(),
                   "patched\t" + (data / "Quillspin Books.ESP").string(), "2 module(s) patched"}));
  // A backup appears beside a plugin that was rewritten, and the next check shows that a clean one
  // gets none.
  EXPECT_TRUE(std::filesystem::exists(data / "Better Bodies.esp.bak"));
  EXPECT_FALSE(std::filesystem::exists(data / "Key=Value Mod.esp.bak"));
  EXPECT_EQ(test::readFile((data / "Morrowind.esm").string()), master);
  EXPECT_FALSE(std::filesystem::exists(data / "Morrowind.esm.bak"));

  // Patched, the same plugins need nothing more.
  const Outcome again = runVerb({"scan", "--active", "--ref", reference});
  EXPECT_EQ(again.status, cli::kExitOk) << again.err;
  EXPECT_EQ(again.lines().back(), "0 of 3 module(s) need patching");
}

// A Russian edition in a Wine prefix: Morrowind.ini names the plugin in Windows-1251, Wine
// keeps the file under its UTF-8 name.
class RussianPrefix : public testing::Test {
 protected:
  // "Книги.esp" as the ini and as the file system hold it.
  static constexpr std::string_view kIniName = "\xCA\xED\xE8\xE3\xE8.esp";
  // The same five letters take two bytes each here and one each in the ini: \xCA there is \xD0\x9A
  // here. A lookup that passed the ini's bytes on unchanged would not find the file.
  static constexpr std::string_view kHostName = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8.esp";

  void SetUp() override {
    // The four backslashes in the source are two in system.reg, where a backslash is itself
    // escaped, so the value reads C:\Morrowind. That is the folder under driveC() that is filled
    // below.
    prefix.writeSystemReg(test::WinePrefix::gameKey("C:\\\\Morrowind") +
                          test::WinePrefix::codePageKey("1251"));
    const std::filesystem::path game = prefix.driveC() / "Morrowind";
    test::writeFileAt(game / "Morrowind.ini",
                      "[Game Files]\r\nGameFile0=Morrowind.esm\r\n"
                      "GameFile1=" +
                          std::string(kIniName) + "\r\n");
    plugin = (game / "Data Files" / kHostName).string();
    test::writeFileAt(plugin, needsPatchModule());
    // With the master in place a patch run has nothing to warn about, and its output is just the
    // module's line and the total.
    test::writeFileAt(game / "Data Files" / "Quillspin_1.esm", test::headerRecord());
    reference = dir.write("ref.dat", test::patchCaseReference());
  }

  // Takes the registry as an argument so that the same install can be read through the prefix or
  // through a fake that knows no code page.
  Outcome runVerb(Registry& with, const std::vector<std::string>& args) {
    return test::runQspatch(args, test::onThisMachine(with, reference));
  }

  test::TempDir dir;
  // The order of these members matters: prefix is built from dir, and wine from prefix. All three
  // exist before SetUp writes the registry file, so wine has to read that file later than its own
  // construction.
  test::WinePrefix prefix{dir.path() / "pfx"};
  WineRegistry wine{prefix.path().string()};
  std::string plugin;
  std::string reference;
};

TEST_F(RussianPrefix, ScanActiveFindsThePluginThroughThePrefixsCodePage) {
  // No --ref here: the run falls back on the reference file that runVerb hands over.
  const Outcome outcome = runVerb(wine, {"scan", "--active"});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + plugin, "1 of 1 module(s) need patching"}));
  EXPECT_EQ(outcome.err, "");
}

TEST_F(RussianPrefix, EncodingOverridesThePrefix) {
  // Read as western text the name is another file, which is not there.
  const Outcome western = runVerb(wine, {"scan", "--active", "--encoding", "win1252"});
  EXPECT_EQ(western.status, cli::kExitUnreadable);
  EXPECT_EQ(western.lines(), (Lines{"0 of 0 module(s) need patching"}));
  EXPECT_NE(western.err.find("cannot open"), std::string::npos) << western.err;
  EXPECT_EQ(western.err.find(plugin), std::string::npos) << western.err;

  // A registry that says nothing of its code page reads 1252 unless told.
  test::FakeRegistry silent;
  silent.value = (prefix.driveC() / "Morrowind").string();
  EXPECT_EQ(runVerb(silent, {"scan", "--active"}).status, cli::kExitUnreadable);
  const Outcome told = runVerb(silent, {"patch", "--encoding=win1251", "--active"});
  EXPECT_EQ(told.status, cli::kExitOk) << told.err;
  EXPECT_EQ(told.lines(), (Lines{"patched\t" + plugin, "1 module(s) patched"}));
  // The backup holds the bytes from before the patch, under the plugin's UTF-8 name with .bak
  // added.
  EXPECT_EQ(test::readFile(plugin + ".bak"), needsPatchModule());
}

// The machine's own search over a fake home: an empty ~/.wine, the game's Steam Play prefix in
// a second library that libraryfolders.vdf lists, its registry naming the game there.
class FoundGame : public testing::Test {
 protected:
  void SetUp() override {
    // The environment belongs to the whole process, so what was set is copied into saved before it
    // is unset. WINEPREFIX must be gone as well, or the search could follow the real user's
    // prefix.
    for (const char* name : {"HOME", "WINEPREFIX"}) {
      if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
      ::unsetenv(name);
    }
    ::setenv("HOME", home.c_str(), 1);
    // A prefix folder without any registry file: it exists, so it is a place to look, but it names
    // no game.
    std::filesystem::create_directories(home / ".wine" / "drive_c");
    const std::filesystem::path steam = home / ".local/share/Steam";
    test::writeFileAt(steam / "steamapps/libraryfolders.vdf",
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
                          "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() +
                          "\"\n\t}\n}\n");
    // Builds the path as Wine sees it, Z: being by convention the host's root. Each slash becomes
    // two backslash characters, as system.reg escapes them: /tmp/x is written Z:\\tmp\\x and reads
    // as Z:\tmp\x.
    std::string value = "Z:";
    for (const char c : game.string()) value += c == '/' ? std::string("\\\\") : std::string(1, c);
    const test::WinePrefix prefix(pfx);
    prefix.writeSystemReg(test::WinePrefix::gameKey(value));
    test::writeFileAt(game / "Morrowind.ini", "[Game Files]\r\nGameFile0=Found.esp\r\n");
    test::writeFileAt(game / "Data Files/Found.esp", needsPatchModule());
    test::writeFileAt(game / "Data Files/Quillspin_1.esm", test::headerRecord());
    reference = dir.write("ref.dat", test::patchCaseReference());
  }
  // HOME is unset first and then put back only if it was saved, so a process that started without
  // it ends without it.
  void TearDown() override {
    ::unsetenv("HOME");
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  }
  Outcome runVerb(const std::vector<std::string>& args) {
    return test::runQspatch(args, test::onThisMachine(systemRegistry(), reference));
  }

  test::TempDir dir;
  // Each of these paths is built from members declared above it, so the order of the declarations
  // has to stay.
  std::filesystem::path home = dir.path() / "home";
  std::filesystem::path library = dir.path() / "card";
  std::filesystem::path pfx = library / "steamapps/compatdata/22320/pfx";
  std::filesystem::path game = library / "steamapps/common/Morrowind";
  std::string plugin = (game / "Data Files/Found.esp").string();
  std::string reference;
  std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(FoundGame, ActiveFindsTheGameBehindAnEmptyWinePrefixOrSaysWhereItLooked) {
  const Outcome outcome = runVerb({"scan", "--active"});
  EXPECT_EQ(outcome.status, cli::kExitNeedsPatch) << outcome.err;
  EXPECT_EQ(outcome.lines(), (Lines{"Yes\t" + plugin, "1 of 1 module(s) need patching"}));

  // The registry still names the folder, but without its Morrowind.ini the folder no longer counts
  // as an install, and the search goes on to its end.
  std::filesystem::remove(game / "Morrowind.ini");
  const Outcome none = runVerb({"scan", "--active"});
  EXPECT_EQ(none.status, cli::kExitUnreadable);
  EXPECT_EQ(none.lines(), Lines{"0 of 0 module(s) need patching"});
  // The empty prefix comes first and the Steam Play one second. The comma at the end shows that
  // more places follow.
  EXPECT_NE(none.err.find("no game install found; looked in " + (home / ".wine").string() + ", " +
                          pfx.string() + ", "),
            std::string::npos)
      << none.err;
}

TEST_F(FoundGame, PrefixAndGameNameThePlaceThemselves) {
  // Neither this run nor the one with --game needs --active: naming the place is enough to take
  // the plugins from its list.
  const Outcome named = runVerb({"scan", "--prefix", pfx.string()});
  EXPECT_EQ(named.status, cli::kExitNeedsPatch) << named.err;
  EXPECT_EQ(named.lines(), (Lines{"Yes\t" + plugin, "1 of 1 module(s) need patching"}));

  const Outcome empty = runVerb({"scan", "--prefix", (home / ".wine").string()});
  EXPECT_EQ(empty.status, cli::kExitUnreadable);
  // The space right after the path, where a comma would stand before a second place, shows that no
  // other place was searched.
  EXPECT_NE(empty.err.find("no game install found; looked in " + (home / ".wine").string() + " "),
            std::string::npos)
      << empty.err;

  const Outcome folder = runVerb({"patch", "--yes", "--game", game.string()});
  EXPECT_EQ(folder.status, cli::kExitOk) << folder.err;
  EXPECT_EQ(folder.lines(), (Lines{"patched\t" + plugin, "1 module(s) patched"}));

  // A folder named with --game is taken at its word: the complaint is about the ini missing there,
  // not about finding no install.
  const Outcome noIni = runVerb({"scan", "--game", dir.path().string()});
  EXPECT_EQ(noIni.status, cli::kExitUnreadable);
  EXPECT_NE(noIni.err.find("cannot read " + (dir.path() / "Morrowind.ini").string()),
            std::string::npos)
      << noIni.err;
}

// A Mod Organizer 2 instance: the profile's plugins patched in the mod folders where they live.
TEST(Mo2Option, ScanAndPatchTakeTheProfilesPluginsFromTheirModFolders) {
  test::TempDir dir;
  const std::filesystem::path instance = dir.path() / "MO2";
  const std::filesystem::path game = dir.path() / "Morrowind";
  // gamePath decides where a plugin that no enabled mod holds is looked for, and selected_profile
  // is the profile used when --profile is absent.
  test::writeFileAt(instance / "ModOrganizer.ini",
                    "[General]\r\ngamePath=@ByteArray(" + game.string() +
                        ")\r\nselected_profile=@ByteArray(Default)\r\n");
  for (const char* profile : {"Default", "Other"}) {
    const std::filesystem::path folder = instance / "profiles" / profile;
    // A plus marks an enabled mod and a minus a disabled one, and a mod higher in the list wins
    // over a lower one. Both profiles share this list and differ in their Morrowind.ini alone.
    test::writeFileAt(folder / "modlist.txt", "+High\r\n-Off\r\n+Low\r\n");
    test::writeFileAt(folder / "settings.ini", "[General]\r\nLocalSettings=true\r\n");
  }
  test::writeFileAt(instance / "profiles/Default/Morrowind.ini",
                    "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=Both.esp\r\n"
                    "GameFile2=Gone.esp\r\n");
  // The ini says low.esp and the mod folder holds Low.esp; the result is expected under the name
  // on disk.
  test::writeFileAt(instance / "profiles/Other/Morrowind.ini",
                    "[Game Files]\r\nGameFile0=low.esp\r\n");
  const std::string high = (instance / "mods/High/Both.esp").string();
  const std::string low = (instance / "mods/Low/Low.esp").string();
  test::writeFileAt(high, needsPatchModule());
  // The losing copy of Both.esp, in another case. It needs a patch as well, so picking it by
  // mistake would show in the output and in its bytes.
  test::writeFileAt(instance / "mods/Low/both.esp", needsPatchModule());
  test::writeFileAt(instance / "mods/Off/Gone.esp", needsPatchModule());
  test::writeFileAt(low, test::headerRecord());
  const std::string reference = dir.write("ref.dat", test::patchCaseReference());
  test::FakeRegistry registry;
  const cli::Services services = test::onThisMachine(registry, reference);

  const Outcome scan = test::runQspatch({"scan", "--mo2", instance.string()}, services);
  EXPECT_EQ(scan.status, cli::kExitUnreadable) << scan.err;  // Gone.esp is in a disabled mod
  EXPECT_EQ(scan.lines(), (Lines{"Yes\t" + high, "1 of 1 module(s) need patching"}));
  // Found in no enabled mod, the plugin is reported at the place the game itself would look, its
  // own Data Files folder.
  EXPECT_NE(scan.err.find("cannot open " + (game / "Data Files/Gone.esp").string()),
            std::string::npos)
      << scan.err;

  const Outcome patch = test::runQspatch({"patch", "--yes", "--mo2", instance.string()}, services);
  EXPECT_EQ(patch.lines(), (Lines{"patched\t" + high, "1 module(s) patched"}));
  EXPECT_EQ(test::readFile(high + ".bak"), needsPatchModule());
  // Still the original bytes: only the copy that wins is patched.
  EXPECT_EQ(test::readFile((instance / "mods/Low/both.esp").string()), needsPatchModule());

  // --mo2 takes the instance's ini file as well as its folder, and --profile goes before the
  // selected profile.
  const Outcome other = test::runQspatch(
      {"scan", "--mo2", (instance / "ModOrganizer.ini").string(), "--profile", "Other"}, services);
  EXPECT_EQ(other.status, cli::kExitOk) << other.err;
  EXPECT_EQ(other.lines(), (Lines{"No\t" + low, "0 of 1 module(s) need patching"}));

  const Outcome none = test::runQspatch({"scan", "--mo2", dir.file("none")}, services);
  EXPECT_EQ(none.status, cli::kExitUnreadable);
  EXPECT_NE(none.err.find("cannot read the Mod Organizer instance"), std::string::npos) << none.err;
  // --profile means nothing without --mo2, so this is a usage error and not a failed read.
  EXPECT_EQ(test::runQspatch({"scan", "--profile", "Other"}, services).status, cli::kExitUsage);
}

}  // namespace
}  // namespace qs
