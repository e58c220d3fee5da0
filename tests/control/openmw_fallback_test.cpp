// "Open Active Plugins" for a player of the open engine: with no game install it takes the
// engine's content list, with the same tree and buttons as the game's own list.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/openmw_places.h"
#include "form_harness.h"
#include "platform/ansi_order.h"
#include "platform/code_page.h"
#include "platform/path.h"
#include "support/module_writer.h"

namespace qs::test {
namespace {

using Texts = std::vector<std::string>;

class OpenMwFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    h.registry.value.reset();  // no game install: no key, no prefix
    home = h.dir.file("home");
    h.openMwInstalls = linuxOpenMwInstalls(home, "", "", h.dir.file("no-global.cfg"));
    gameData = h.dir.file("game data");
    std::filesystem::create_directories(gameData);
    h.dir.write("game data/Mod.esp", moduleBytes(true));
  }
  void contentList(const std::string& lines) {
    std::filesystem::create_directories(h.dir.path() / "home/.config/openmw");
    h.dir.write("home/.config/openmw/openmw.cfg", "data=\"" + gameData + "\"\r\n" + lines);
  }
  void clickOpenActivePlugins() {
    h.start();
    h.form->lvpatch.addRow({"left over", "Yes"});
    h.form->click(TBItem3);
  }
  Texts plugins() { return childTexts(h.form->PluginsNode); }

  FormHarness h;
  std::string home;
  std::string gameData;
};

TEST_F(OpenMwFallback, WithoutAGameTheContentListsPluginsGoInInLoadOrder) {
  contentList(
      "content=Morrowind.esm\r\ncontent=Mod.esp\r\ncontent=Later.omwaddon\r\n"
      "content=scripts.omwscripts\r\ncontent=Mod.esp\r\n");
  clickOpenActivePlugins();
  // Later.omwaddon is in no data folder: it goes in all the same and the scan reports it.
  EXPECT_EQ(plugins(),
            (Texts{joinPath(gameData, "Mod.esp"), joinPath(gameData, "Later.omwaddon")}));
  EXPECT_TRUE(h.form->PluginsNode->expanded);
  EXPECT_EQ(buttonPattern(h.form->buttons), "++0+0");
  EXPECT_EQ(h.form->lvpatch.rowCount(), 0u);
  EXPECT_TRUE(h.toolkit.boxes.empty());
}

// OpenMW will not start unless the master a patched plugin gains is listed before it and lies in
// a data folder: one box after the summary says what is wanting, none where all is in place.
TEST_F(OpenMwFallback, AfterThePatchABoxSaysWhenOpenMwCannotLoadTheMaster) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "not listed");
    h.form.reset();  // and the tables it keeps of Mod.esp, which Windows lets nothing write over
    h.dir.write("game data/Mod.esp", moduleBytes(true));
    std::filesystem::remove(h.dir.path() / "game data/Mod.esp.bak");
    h.dir.write("game data/Quillspin_1.esm", moduleBytes(false));
    contentList(inPlace ? "content=Morrowind.esm\r\ncontent=Quillspin_1.esm\r\ncontent=Mod.esp\r\n"
                        : "content=Morrowind.esm\r\ncontent=Mod.esp\r\n");
    clickOpenActivePlugins();
    h.form->click(TBItem4);
    h.toolkit.boxes.clear();
    h.form->click(TBItem5);
    const Texts boxes = h.toolkit.texts(BoxKind::Information);
    ASSERT_EQ(boxes.size(), inPlace ? 1u : 2u);
    EXPECT_TRUE(boxes[0].starts_with("1 module(s) have been patched.")) << boxes[0];
    if (!inPlace) {
      EXPECT_EQ(
          boxes[1],
          "The patched plugin Mod.esp now needs the master Quillspin_1.esm, which openmw.cfg's "
          "content list does not name before it: OpenMW will not start. Add the line "
          "content=Quillspin_1.esm to openmw.cfg above its own (or tick it in the launcher's "
          "data files, above it).");
    }
  }
}

// encoding= names the code page of the book names where no prefix does, and the lists'
// order with it; a prefix's own code page wins.
TEST_F(OpenMwFallback, TheContentListsEncodingNamesTheBookNamesCodePage) {
  // "Книга" and "Аист" in Windows-1251, and "cat": the Russian order puts "cat" first.
  const std::string kniga = "\xCA\xED\xE8\xE3\xE0";
  const std::string aist = "\xC0\xE8\xF1\xF2";
  std::string module = headerRecord("");
  for (const std::string& name : {kniga, aist, std::string("cat")}) {
    Book book;
    book.id = "bk_" + name;
    book.name = name;
    module += bookRecord(book);
  }
  h.dir.write("game data/Mod.esp", module);
  for (const bool prefix : {false, true}) {
    h.registry.acp = prefix ? std::optional<std::string>("1252") : std::nullopt;
    contentList("encoding=win1251\r\ncontent=Mod.esp\r\n");
    clickOpenActivePlugins();
    EXPECT_EQ(h.form->GameCodePage, prefix ? CodePage::Windows1252 : CodePage::Windows1251);
    h.form->click(TBItem4);
    std::vector<std::string> names;
    for (size_t r = 0; r < h.form->lvdisplay.rowCount(); ++r) {
      const std::string_view name = h.form->lvdisplay.cell(r, 0);
      names.push_back(utf8Of(name.substr(0, name.find('\0')), h.form->GameCodePage));
    }
    // On Windows the user locale orders (en-US in the tests), whatever the code page.
    if (ansiOrder() != h.form->GameCodePage) continue;
    if (prefix) {
      EXPECT_EQ(names, (Texts{"\xC3\x80\xC3\xA8\xC3\xB1\xC3\xB2", "cat",
                              "\xC3\x8A\xC3\xAD\xC3\xA8\xC3\xA3\xC3\xA0"}));  // "Àèñò", "Êíèãà"
    } else {
      EXPECT_EQ(names, (Texts{"cat", "\xD0\x90\xD0\xB8\xD1\x81\xD1\x82",
                              "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0"}));  // "Аист", "Книга"
    }
  }
  setAnsiOrder(kDefaultCodePage);
}

TEST_F(OpenMwFallback, AListOfMastersOnlyLeavesTheButtonOn) {
  contentList("content=Morrowind.esm\r\ncontent=Tribunal.esm\r\n");
  clickOpenActivePlugins();
  EXPECT_TRUE(plugins().empty());
  EXPECT_EQ(buttonPattern(h.form->buttons), "+++00");
}

TEST_F(OpenMwFallback, WhereBothExistTheGamesListIsTaken) {
  h.registry.value = h.install();
  h.dir.write("Morrowind.ini", "[Game Files]\r\nGameFile0=Game.esp\r\n");
  contentList("content=Mod.esp\r\n");
  clickOpenActivePlugins();
  EXPECT_EQ(plugins(), Texts{joinPath(joinPath(h.install(), "Data Files"), "Game.esp")});
}

TEST_F(OpenMwFallback, WithNeitherNothingIsAddedAndNothingIsShown) {
  clickOpenActivePlugins();
  EXPECT_TRUE(plugins().empty());
  EXPECT_TRUE(h.form->PluginsNode->expanded);
  EXPECT_EQ(buttonPattern(h.form->buttons), "+++00");
  EXPECT_EQ(h.form->lvpatch.rowCount(), 0u);
  EXPECT_TRUE(h.toolkit.boxes.empty());
}

}  // namespace
}  // namespace qs::test
