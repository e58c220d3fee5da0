// A Russian edition in a Wine prefix: the prefix's code page turns Morrowind.ini's names
// into the files Wine made, while module bytes go through the tables and the rewrite as
// they are, whatever the code page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "form_harness.h"
#include "platform/ansi_order.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/wine_registry.h"
#include "support/module_writer.h"
#include "support/wine_prefix.h"

namespace qs::test {
namespace {

#ifndef _WIN32
// "Книги Вивека" in Windows-1251, and the plugin file as Wine names it, in UTF-8.
constexpr std::string_view kIniName = "\xCA\xED\xE8\xE3\xE8 \xC2\xE8\xE2\xE5\xEA\xE0.esp";
constexpr std::string_view kHostName =
    "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8 "
    "\xD0\x92\xD0\xB8\xD0\xB2\xD0\xB5\xD0\xBA\xD0\xB0.esp";
// "Проповеди", a book title in the module's own bytes.
constexpr std::string_view kTitle = "\xCF\xF0\xEE\xEF\xEE\xE2\xE5\xE4\xE8";

std::string russianModule() {
  Book book;
  book.id = "bk_\xEF\xF0\xEE\xEF\xEE\xE2\xE5\xE4\xE8";
  book.model = "m\\Text_Octavo_01.nif";  // the harness's listed model
  book.name = std::string(kTitle);
  book.text = "\xD2\xE5\xEA\xF1\xF2";
  return headerRecord("\xC0\xE2\xF2\xEE\xF0") + bookRecord(book);
}

std::string readAll(const std::string& path) {
  const auto file = systemFileSystem().openRead(path);
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  file->readAt(0, bytes.data(), bytes.size());
  return bytes;
}

TEST(GameCodePage, RussianPrefixFindsTheCyrillicPluginAndKeepsModuleBytes) {
  FormHarness h;
  const WinePrefix prefix(h.dir.path() / "pfx");
  prefix.writeSystemReg(WinePrefix::gameKey("C:\\\\Games\\\\Morrowind") +
                        WinePrefix::codePageKey("1251"));
  const std::filesystem::path game = prefix.driveC() / "Games" / "Morrowind";
  writeFileAt(game / "Morrowind.ini", "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=" +
                                          std::string(kIniName) + "\r\n");
  const std::string plugin = (game / "Data Files" / kHostName).string();
  writeFileAt(plugin, russianModule());

  WineRegistry registry(prefix.path().string());
  TForm1 form(h.toolkit, Services{systemFileSystem(), registry, h.referencePath});
  form.FormCreate();
  EXPECT_EQ(form.GameCodePage, CodePage::Windows1251);

  form.TBItem3Click();
  EXPECT_EQ(childTexts(form.PluginsNode), std::vector<std::string>{plugin});
  form.TBItem4Click();
  EXPECT_TRUE(h.toolkit.texts(BoxKind::Plain).empty());  // the plugin was opened
  ASSERT_EQ(form.lvpatch.rowCount(), 1U);
  EXPECT_EQ(form.lvpatch.cell(0, 0), plugin);
  EXPECT_EQ(form.lvpatch.cell(0, 1), "Yes");
  // The book list holds the module's bytes, zero and all; only the window shows them as Cyrillic.
  ASSERT_EQ(form.lvdisplay.rowCount(), 1U);
  EXPECT_EQ(form.lvdisplay.cell(0, 0), z(kTitle));
  form.TBItem5Click();
  const std::string patchedHere = readAll(plugin);

  // The same module patched by a western form is the same to the byte.
  FormHarness western;
  western.start();
  EXPECT_EQ(western.form->GameCodePage, CodePage::Windows1252);
  const std::string other = western.dir.write("other.esp", russianModule());
  western.openFiles({other});
  western.form->TBItem4Click();
  western.form->TBItem5Click();
  EXPECT_GT(patchedHere.size(), russianModule().size());
  EXPECT_EQ(readAll(other), patchedHere);
  EXPECT_EQ(readAll(plugin + ".bak"), russianModule());
}

// The machine's search, in a fake home: an empty ~/.wine (made by some other program) before a
// Lutris prefix that holds a Russian edition. Open Active Plugins takes the game there, in the
// code page of the prefix that holds it.
TEST(GameCodePage, OpenActivePluginsFindsTheGameBehindAnEmptyWinePrefix) {
  FormHarness h;
  const std::filesystem::path home = h.dir.path() / "home";
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"HOME", "WINEPREFIX"}) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    ::unsetenv(name);
  }
  ::setenv("HOME", home.c_str(), 1);
  const WinePrefix empty(home / ".wine");
  empty.writeSystemReg(WinePrefix::codePageKey("1252"));
  const WinePrefix prefix(h.dir.path() / "Games" / "morrowind");
  writeFileAt(home / ".local/share/lutris/games/morrowind-1700000000.yml",
              "game:\n  exe: drive_c/Games/Morrowind/Morrowind.exe\n  prefix: " +
                  prefix.path().string() + "\nwine:\n  version: lutris\n");
  prefix.writeSystemReg(WinePrefix::gameKey("C:\\\\Games\\\\Morrowind") +
                        WinePrefix::codePageKey("1251"));
  const std::filesystem::path game = prefix.driveC() / "Games" / "Morrowind";
  writeFileAt(game / "Morrowind.ini",
              "[Game Files]\r\nGameFile0=" + std::string(kIniName) + "\r\n");
  const std::string plugin = (game / "Data Files" / kHostName).string();
  writeFileAt(plugin, russianModule());

  TForm1 form(h.toolkit, Services{systemFileSystem(), systemRegistry(), h.referencePath});
  form.FormCreate();
  form.TBItem3Click();
  EXPECT_EQ(form.GameCodePage, CodePage::Windows1251);
  EXPECT_EQ(childTexts(form.PluginsNode), std::vector<std::string>{plugin});

  ::unsetenv("HOME");
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}
#endif

// Getreg reads the code page whether or not the game's key is there, and a page the game
// was never sold in leaves Windows-1252.
TEST(GameCodePage, GetregTakesTheRegistrysPage) {
  struct Case {
    std::optional<std::string> installPath;
    std::optional<std::string> acp;
    CodePage codePage;
  };
  const Case cases[] = {
      {"x", "1250", CodePage::Windows1250},
      {std::nullopt, "1251", CodePage::Windows1251},
      {"x", "932", CodePage::Windows1252},
      {"x", std::nullopt, CodePage::Windows1252},
  };
  for (const Case& c : cases) {
    FormHarness h;
    h.registry.value = c.installPath;
    h.registry.acp = c.acp;
    h.start();
    EXPECT_EQ(h.form->GameCodePage, c.codePage) << c.acp.value_or("none");
  }
}

#ifndef _WIN32
// "Аист Вода Борщ cat dog Рыба Ибис egg Сон" in Windows-1251, the book names of one module.
const std::vector<std::string> kRussianWords = {"\xC0\xE8\xF1\xF2",
                                                "\xC2\xEE\xE4\xE0",
                                                "\xC1\xEE\xF0\xF9",
                                                "cat",
                                                "dog",
                                                "\xD0\xFB\xE1\xE0",
                                                "\xC8\xE1\xE8\xF1",
                                                "egg",
                                                "\xD1\xEE\xED"};
// As lstrcmpA orders them in the Russian user locale.
const std::vector<std::string> kRussianOrder = {"cat",
                                                "dog",
                                                "egg",
                                                "\xC0\xE8\xF1\xF2",
                                                "\xC1\xEE\xF0\xF9",
                                                "\xC2\xEE\xE4\xE0",
                                                "\xC8\xE1\xE8\xF1",
                                                "\xD0\xFB\xE1\xE0",
                                                "\xD1\xEE\xED"};

std::string moduleOfBooks(const std::vector<std::string>& names) {
  std::string bytes = headerRecord("");
  for (size_t i = 0; i < names.size(); ++i) {
    Book book;
    book.id = "bk_" + std::to_string(i);
    book.name = names[i];
    bytes += bookRecord(book);
  }
  return bytes;
}

std::vector<std::string> bookNames(const ReportList& list) {
  std::vector<std::string> names;
  for (size_t r = 0; r < list.rowCount(); ++r) {
    const std::string_view name = list.cell(r, 0);
    names.emplace_back(name.substr(0, name.find('\0')));
  }
  return names;
}

// On Linux the lists follow the prefix's code page; a western prefix keeps the en-US order.
TEST(GameCodePage, TheBookListFollowsThePrefixsOrder) {
  for (const char* acp : {"1251", "1252"}) {
    FormHarness h;
    h.registry.acp = acp;
    h.start();
    h.openFiles({h.dir.write("books.esp", moduleOfBooks(kRussianWords))});
    h.form->TBItem4Click();
    std::vector<std::string> expected = kRussianWords;
    const CodePage codePage = *codePageOfAcp(acp);
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return portableAnsiCompare(a, b, codePage) < 0;
    });
    // The Russian order is lstrcmpA's under ru-RU; the western one differs from it.
    EXPECT_EQ(expected == kRussianOrder, codePage == CodePage::Windows1251) << acp;
    EXPECT_EQ(bookNames(h.form->lvdisplay), expected) << acp;
  }
  setAnsiOrder(kDefaultCodePage);
}
#endif

}  // namespace
}  // namespace qs::test
