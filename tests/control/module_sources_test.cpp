// The three ways modules get into the tree: the open-file dialog, a folder's search and
// the game's list of active plugins, with the install folder they start from.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_harness.h"
#include "platform/path.h"
#include "platform/settings_section.h"
#include "support/memory_folder_search.h"

namespace qs::test {
namespace {

using Texts = std::vector<std::string>;

class ModuleSources : public ::testing::Test {
 protected:
  void SetUp() override { h.start(); }
  TForm1& form() { return *h.form; }
  Texts plugins() { return childTexts(form().PluginsNode); }
  Texts saves() { return childTexts(form().SavesNode); }
  // A folder in the install folder holding empty entries of these names; a name ending
  // in "/" is a sub-folder.
  std::string folderWith(std::string_view folder, const Texts& names) {
    const std::filesystem::path where = h.dir.path() / folder;
    std::filesystem::create_directories(where);
    for (const std::string& name : names) {
      if (name.ends_with('/')) {
        std::filesystem::create_directories(where / name.substr(0, name.size() - 1));
      } else {
        h.dir.write((std::filesystem::path(folder) / name).string(), "");
      }
    }
    return where.string();
  }
  void openFolder(const std::string& folder) {
    h.toolkit.folderChoices.push_back(folder);
    form().TBItem2Click();
  }
  void activePlugins(std::string_view gameFiles) {
    h.dir.write("Morrowind.ini", "[General]\r\nA=1\r\n[Game Files]\r\n" + std::string(gameFiles) +
                                     "\r\n[Archives]\r\nB=x.esp\r\n");
    form().TBItem3Click();
  }
  std::string dataFile(std::string_view name) {
    return joinPath(joinPath(h.install(), "Data Files"), name);
  }
  FormHarness h;
};

// The extension is what follows the last "." of the file-name part, in any case.
TEST_F(ModuleSources, OpenFilesSortsByExtension) {
  struct Case {
    const char* path;
    const char* group;  // "P" plugins, "S" saves, "" skipped
  } const cases[] = {
      {"/m/a.esp", "P"}, {"/m/b.ess", "S"},       {"/m/C.ESP", "P"},     {"/m/D.EsS", "S"},
      {"/m/.esp", "P"},  {"/m/e.esm", ""},        {"/m/f.esp.bak", ""},  {"/m/g.espx", ""},
      {"/m/h", ""},      {"/m/i.esp/readme", ""}, {"/m/j.tar.esp", "P"}, {"/m/k.es", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FormHarness fresh;
    fresh.start();
    fresh.openFiles({c.path});
    const Texts expected = *c.group ? Texts{c.path} : Texts{};
    EXPECT_EQ(childTexts(fresh.form->PluginsNode),
              std::string_view(c.group) == "P" ? expected : Texts{});
    EXPECT_EQ(childTexts(fresh.form->SavesNode),
              std::string_view(c.group) == "S" ? expected : Texts{});
    EXPECT_EQ(fresh.form->PluginsNode->expanded, std::string_view(c.group) == "P");
    EXPECT_EQ(fresh.form->SavesNode->expanded, std::string_view(c.group) == "S");
  }
}

TEST_F(ModuleSources, OpenFilesPutsEachInItsGroupWhateverTheDialogsOrder) {
  h.openFiles({"/m/b.ess", "/m/a.esp", "/m/c.ess"});
  EXPECT_EQ(plugins(), Texts{"/m/a.esp"});
  EXPECT_EQ(saves(), (Texts{"/m/b.ess", "/m/c.ess"}));
  EXPECT_EQ(form().TreeView1.nodeAt(4)->text, "/m/b.ess");
}

// A group holds a path once, whatever the case of its ASCII letters; the other group
// and a path with a different non-ASCII letter are no duplicates.
TEST_F(ModuleSources, OpenFilesSkipsPathsTheGroupHolds) {
  h.openFiles({"/m/Mod.esp", "/m/Save.ess"});
  h.openFiles({"/M/MOD.ESP", "/m/mod.esp", "/m/Save.ess", "/m/Mod.esp ", "/m/Mod\xC9.esp"});
  EXPECT_EQ(plugins(), (Texts{"/m/Mod.esp", "/m/Mod\xC9.esp"}));
  EXPECT_EQ(saves(), Texts{"/m/Save.ess"});
}

TEST_F(ModuleSources, OpenFilesCancelledChangesNothing) {
  h.openFiles({"/m/a.esp"});
  form().lvpatch.addRow({"/m/a.esp", "Yes"});
  form().buttons.enable(TBItem5);
  h.toolkit.fileChoices.push_back(std::nullopt);
  form().TBItem1Click();
  EXPECT_EQ(plugins(), Texts{"/m/a.esp"});
  EXPECT_EQ(form().lvpatch.rowCount(), 1u);
  EXPECT_EQ(buttonPattern(form().buttons), "+++++");
}

// Paths handed on the command line or by a drop: folders as Open Folder adds them, the
// rest as Open File(s) adds its choice, in the order handed; Open File(s)'s button rule
// once for the files, a missing path kept for the scan to report.
TEST_F(ModuleSources, HandedPathsAddFoldersAsOpenFolderAndFilesAsOpenFiles) {
  const std::string mods = folderWith("mods", {"x.esp", "Y.ESS", "z.esm"});
  const std::string more = folderWith("more", {"b.esp", "empty.txt"});
  form().lvpatch.addRow({"/old.esp", "Yes"});
  form().buttons.enable(TBItem5);
  const std::string missing = joinPath(more, "gone.esp");
  form().addHandedPaths({joinPath(more, "b.esp"), mods, joinPath(more, "empty.txt"), missing,
                         joinPath(mods, "x.esp"), joinPath(mods, "z.esm")});
  EXPECT_EQ(plugins(), (Texts{joinPath(mods, "x.esp"), joinPath(more, "b.esp"), missing}));
  EXPECT_EQ(saves(), Texts{joinPath(mods, "Y.ESS")});
  EXPECT_EQ(form().lvpatch.rowCount(), 0u);
  EXPECT_EQ(buttonPattern(form().buttons), "++++0");
  EXPECT_TRUE(h.toolkit.boxes.empty());
  EXPECT_TRUE(h.toolkit.fileChoices.empty() && h.toolkit.folderChoices.empty())
      << "no dialog is opened";
}

TEST_F(ModuleSources, HandedPathsWaitForOpenFilesToBeEnabled) {
  const std::string mods = folderWith("mods", {"x.esp"});
  form().buttons.disable(TBItem1);
  form().addHandedPaths({mods, joinPath(mods, "x.esp")});
  EXPECT_EQ(plugins(), Texts{});
  // An empty folder alone leaves Patch as Open Folder leaves it: off.
  form().buttons.enable(TBItem1);
  form().buttons.enable(TBItem5);
  form().addHandedPaths({folderWith("none", {})});
  EXPECT_EQ(buttonPattern(form().buttons), "+++00");
}

// Entries are classified by the last four characters of their names, folders included,
// in the search's order, each path keeping the name's case.
TEST_F(ModuleSources, OpenFolderAddsPluginsAndSavesFound) {
  const std::string folder =
      folderWith("mods", {"x.esp", "Y.ESS", "z.esm", "w.esp.bak", "q.esp/", "a.ES", "B.Esp"});
  openFolder(folder);
  EXPECT_EQ(plugins(), (Texts{joinPath(folder, "B.Esp"), joinPath(folder, "q.esp"),
                              joinPath(folder, "x.esp")}));
  EXPECT_EQ(saves(), Texts{joinPath(folder, "Y.ESS")});
  EXPECT_EQ(form().folderDialogFolder, "") << "the dialog's folder is cleared at the end";
}

TEST_F(ModuleSources, OpenFolderSkipsWhatTheGroupHolds) {
  const std::string folder = folderWith("mods", {"X.esp", "new.esp"});
  h.openFiles({joinPath(folder, "x.ESP")});
  openFolder(folder);
  EXPECT_EQ(plugins(), (Texts{joinPath(folder, "x.ESP"), joinPath(folder, "new.esp")}));
}

// Open Folder asks the registry again: the dialog starts in the install folder, or, when
// the key has gone, in the folder it was left with, which the end of each use clears.
TEST_F(ModuleSources, OpenFolderStartsInTheInstallFolderAndClearsIt) {
  const std::string other = folderWith("other", {});
  h.registry.value = other;
  h.toolkit.folderChoices.push_back(std::nullopt);
  h.registry.reads = 0;
  form().TBItem2Click();
  EXPECT_EQ(h.registry.reads, 1);
  EXPECT_EQ(form().InstallPath, other);
  h.registry.value.reset();
  form().TBItem2Click();
  EXPECT_EQ(h.toolkit.browseStartFolders, (Texts{other, ""}));
  EXPECT_EQ(form().InstallPath, other) << "a missing key leaves the install folder as it was";
}

// A cancelled dialog searches the folder it started in; the install folder holds no
// plugin of its own, so the only change is "Patch Modules " going off.
TEST_F(ModuleSources, OpenFolderCancelledSearchesTheStartFolder) {
  form().buttons.enable(TBItem5);
  const std::string before = buttonPattern(form().buttons);
  h.toolkit.folderChoices.push_back(std::nullopt);
  form().TBItem2Click();
  EXPECT_EQ(form().TreeView1.count(), 3);
  EXPECT_EQ(buttonPattern(form().buttons), applyChange(before, "----0"));

  folderWith("", {"InInstall.esp"});
  h.toolkit.folderChoices.push_back(std::nullopt);
  form().TBItem2Click();
  EXPECT_EQ(plugins(), Texts{joinPath(h.install(), "InInstall.esp")});
}

TEST_F(ModuleSources, OpenFolderWithARegistryFailureEndsBeforeTheDialog) {
  h.registry.notText = true;
  form().click(TBItem2);
  ASSERT_EQ(h.toolkit.boxes.size(), 1u);
  EXPECT_EQ(h.toolkit.boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(h.toolkit.browseStartFolders.empty());
  EXPECT_EQ(buttonPattern(form().buttons), "+++00");
}

// The name starts after the last "=" among characters 10 to 13 of the line; a line
// ending in ".esm" is a master; everything else goes under "Plugins".
TEST_F(ModuleSources, ActivePluginsLineRules) {
  struct Case {
    const char* line;
    const char* name;  // nullptr: the line adds nothing
  } const cases[] = {
      {"GameFile0=Mod.esp", "Mod.esp"},
      {"GameFile0=Mod.ESM", nullptr},
      {"GameFile0=Mod.eSm", nullptr},
      {"GameFile10=Ten.esp", "Ten.esp"},
      {"GameFile100=Hundred.esp", "Hundred.esp"},
      {"GameFile1000=Thousand.esp", "Thousand.esp"},
      {"Abc=Short.esp", nullptr},
      {"GameFile01234=Fourteen.esp", nullptr},
      {"GameFile3=a=b=c.esp", "b=c.esp"},
      {"GameFile4=abcdef=g.esp", "abcdef=g.esp"},
      {"GameFile5=Saved.ess", "Saved.ess"},
      {"GameFile6=NoExtension", "NoExtension"},
      {"GameFile7 = Spaced.esp  ", "Spaced.esp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FormHarness fresh;
    fresh.start();
    fresh.dir.write("Morrowind.ini", "[Game Files]\r\n" + std::string(c.line) + "\r\n");
    fresh.form->TBItem3Click();
    const Texts expected =
        c.name ? Texts{joinPath(joinPath(fresh.install(), "Data Files"), c.name)} : Texts{};
    EXPECT_EQ(childTexts(fresh.form->PluginsNode), expected);
    EXPECT_TRUE(childTexts(fresh.form->SavesNode).empty());
  }
}

// No duplicate test: a plugin listed twice, or already in the tree, goes in again, and
// one that does not exist goes in all the same.
TEST_F(ModuleSources, ActivePluginsAddsEveryListedPlugin) {
  h.openFiles({dataFile("Mod.esp")});
  activePlugins(
      "GameFile0=Morrowind.esm\r\nGameFile1=Mod.esp\r\nGameFile2=Gone.esp\r\n"
      "GameFile3=Mod.esp");
  EXPECT_EQ(plugins(), (Texts{dataFile("Mod.esp"), dataFile("Mod.esp"), dataFile("Gone.esp"),
                              dataFile("Mod.esp")}));
  EXPECT_EQ(buttonPattern(form().buttons), "++0+0");
}

#ifndef _WIN32
// The game's files were named for a file system that ignores case; the paths found are
// the ones that exist, and a plugin that is not there keeps its listed name.
TEST_F(ModuleSources, ActivePluginsFindsTheSettingsFileAndPluginsWithoutCase) {
  std::filesystem::create_directories(h.dir.path() / "data files");
  h.dir.write("data files/mod.esp", "");
  h.dir.write("MORROWIND.INI", "[game files]\r\nGameFile0=MOD.ESP\r\nGameFile1=Gone.esp\r\n");
  form().TBItem3Click();
  EXPECT_EQ(plugins(), (Texts{joinPath(h.install(), "data files/mod.esp"),
                              joinPath(h.install(), "data files/Gone.esp")}));
}
#endif

// The registry's install path ends in a separator: the active plugins' paths read as the
// folder search gives them, so the search finds the plugin in the tree already.
TEST_F(ModuleSources, InstallPathWithItsSeparatorGivesTheSamePathsAsTheFolder) {
  h.registry.value = h.install() + kPathSeparator;
  form().Getreg();
  const std::string data = folderWith("Data Files", {"Mod.esp"});
  activePlugins("GameFile0=Mod.esp");
  openFolder(data + kPathSeparator);
  openFolder(data);
  EXPECT_EQ(plugins(), (Texts{dataFile("Mod.esp")}));
}

// "Plugins" is expanded even when the file lists only masters, or is missing.
TEST_F(ModuleSources, ActivePluginsExpandsPluginsWhenNothingIsAdded) {
  activePlugins("GameFile0=Morrowind.esm\r\nGameFile1=Tribunal.esm");
  EXPECT_TRUE(plugins().empty());
  EXPECT_TRUE(form().PluginsNode->expanded);
  EXPECT_EQ(buttonPattern(form().buttons), "+++00");

  FormHarness missing;
  missing.start();
  missing.form->TBItem3Click();
  EXPECT_TRUE(missing.form->PluginsNode->expanded);
  EXPECT_EQ(missing.form->TreeView1.count(), 3);
}

// Open Folder and Open Active Plugins on a machine held in memory, as qspatch's verbs run:
// the form asks its services for every folder, settings file and path, never the disk.
class InMemory : public ::testing::Test {
 protected:
  InMemory() {
    registry.value = install;
    files.put(reference, *readBytes(h.referencePath));
  }
  static std::optional<std::string> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TForm1& start() {
    form = std::make_unique<TForm1>(h.toolkit, Services{.fileSystem = files,
                                                        .registry = registry,
                                                        .referenceFile = reference,
                                                        .folders = folders,
                                                        .settingsFiles = settings,
                                                        .pathCase = asWritten});
    form->FormCreate();
    return *form;
  }
  Texts plugins() const { return childTexts(form->PluginsNode); }

  const std::string install = joinPath("", "Games");
  const std::string reference = joinPath(install, "QSScripts.dat");
  FormHarness h;  // its toolkit and reference file only
  MemoryFileSystem files;
  FakeRegistry registry;
  MemoryFolderSearch folders{files};
  AsWrittenPathCase asWritten;
  FileSettingsFiles settings{files, asWritten};
  std::unique_ptr<TForm1> form;
};

TEST_F(InMemory, OpenFolderFindsTheFolderSearchsModules) {
  const std::string mods = joinPath(install, "Mods");
  for (const char* name : {"b.esp", "A.ESS", "c.esm", "d.esp.bak"})
    files.put(joinPath(mods, name), "");
  TForm1& f = start();
  h.toolkit.folderChoices.push_back(mods);
  f.TBItem2Click();
  EXPECT_EQ(plugins(), Texts{joinPath(mods, "b.esp")});
  EXPECT_EQ(childTexts(f.SavesNode), Texts{joinPath(mods, "A.ESS")});
  EXPECT_EQ(buttonPattern(f.buttons), "++++0");

  // A folder that cannot be listed adds nothing, as one that holds no module.
  folders.unlistable.insert(mods);
  h.toolkit.folderChoices.push_back(mods);
  f.TBItem2Click();
  EXPECT_EQ(plugins(), Texts{joinPath(mods, "b.esp")});
  EXPECT_EQ(buttonPattern(f.buttons), "++++0");
}

TEST_F(InMemory, OpenActivePluginsReadsTheSettingsFileOfTheServices) {
  files.put(joinPath(install, "Morrowind.ini"),
            "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=Mod.esp\r\n");
  TForm1& f = start();
  f.TBItem3Click();
  EXPECT_EQ(plugins(), Texts{joinPath(joinPath(install, "Data Files"), "Mod.esp")});
}

}  // namespace
}  // namespace qs::test
