// QSPatcher.exe under Wine, driven from this process as a user would drive it: the real
// toolbar, tree, lists, status bar, message boxes and dialogs, on modules in a temporary
// folder, and what the window shows and the disk holds afterwards.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "support/module_writer.h"
#include "support/temp_dir.h"
#include "ui_win32/control_ids.h"
#include "window_driver.h"

namespace {

using qs::test::Book;
using qs::test::pluginOf;
using qs::test::tableBook;
using qs::test::TempDir;
using qs::test::unscriptedBooks;
using qs::test::win::Box;
using qs::test::win::WindowDriver;
namespace ids = qs::win;

constexpr const char* kGameKey = "Software\\Bethesda Softworks\\Morrowind";

std::string programFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path().string();
}

std::string program() {
  return programFolder() + "\\QSPatcher.exe";
}

// The dots per inch the window under test starts with.
int windowDpi = 96;

int px(int length) {
  return MulDiv(length, windowDpi, 96);
}

// The system's dpi for the programs started from now on; 96 takes the setting away.
void setDpi(int dpi) {
  windowDpi = dpi;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (dpi == 96) {
    RegDeleteValueA(key, "LogPixels");
  } else {
    const DWORD value = static_cast<DWORD>(dpi);
    RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
  }
  RegCloseKey(key);
}

RECT rectIn(HWND form, HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// No install folder in the prefix's registry unless a test writes one.
void removeGameKey() {
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kGameKey, KEY_WOW64_32KEY, 0);
}

const std::string kScanSays =
    "You have 2 module(s) which need patched.\r\rClick the \"Patch Modules\" button if you "
    "want to patch these modules.";

class Window : public testing::Test {
 protected:
  void SetUp() override { removeGameKey(); }
  void TearDown() override { removeGameKey(); }

  std::unique_ptr<WindowDriver> start() {
    auto driver = std::make_unique<WindowDriver>(program());
    EXPECT_NE(driver->form(), nullptr);
    EXPECT_TRUE(driver->waitIdle());
    return driver;
  }

  // From a copy of the program and its data file in the test's folder: a patch holds the data
  // file unshared while it rewrites, which the tests running beside this one would find taken.
  std::unique_ptr<WindowDriver> startOwnCopy() {
    const std::filesystem::path own = folder.path() / "program";
    std::filesystem::create_directories(own);
    for (const char* name : {"QSPatcher.exe", "QSScripts.dat"}) {
      std::filesystem::copy_file(std::filesystem::path(programFolder()) / name, own / name);
    }
    auto driver = std::make_unique<WindowDriver>((own / "QSPatcher.exe").string());
    EXPECT_NE(driver->form(), nullptr);
    EXPECT_TRUE(driver->waitIdle());
    return driver;
  }

  // Presses the button, and answers the box that follows with `buttonId`; the box's text.
  static std::string answer(WindowDriver& window, const std::string& caption, int buttonId) {
    const std::optional<Box> box = window.waitForBox(caption);
    if (!box) return "(no box " + caption + ")";
    window.press(*box, buttonId);
    return box->text;
  }

  TempDir folder;
};

class WindowAtDpi : public Window, public testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    setDpi(96);
    Window::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Dpi, WindowAtDpi, testing::Values(96, 120));

TEST_P(WindowAtDpi, StartsAsTheFormLaysItOut) {
  setDpi(GetParam());
  auto window = start();
  const HWND form = window->form();
  EXPECT_EQ(qs::test::win::windowText(form), "Quillspin Patcher");
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, px(546));
  EXPECT_EQ(client.bottom, px(483));
  // A single fixed border and the close box only.
  const auto style = GetWindowLongPtrA(form, GWL_STYLE);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
  EXPECT_TRUE(style & WS_SYSMENU);
  // Centred on the work area.
  RECT frame{};
  RECT work{};
  GetWindowRect(form, &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 2);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 2);

  struct Place {
    int id;
    int top;
    int height;
  };
  for (const Place& place :
       {Place{ids::kToolbarId, 0, 26}, Place{ids::kTreeId, 29, 217},
        Place{ids::kDisplayListId, 247, 217}, Place{ids::kPatchListId, 247, 217},
        Place{ids::kStatusBarId, 464, 19}}) {
    SCOPED_TRACE(place.id);
    const RECT rect = rectIn(form, window->control(place.id));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, px(place.top));
    EXPECT_EQ(rect.right, px(546));
    EXPECT_EQ(rect.bottom - rect.top, px(place.height));
  }
  // The five equal buttons fit in the toolbar.
  const RECT first = window->buttonRect(qs::TBItem1);
  const RECT last = window->buttonRect(qs::TBItem5);
  EXPECT_EQ(first.right - first.left, last.right - last.left);
  EXPECT_LE(last.right, px(546));
  EXPECT_LE(last.bottom, px(26));

  EXPECT_EQ(window->buttonStates(), (std::vector<bool>{true, true, true, false, false}));
  const auto tree = window->tree();
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].text, "TES Modules");
  EXPECT_EQ(tree[0].image, 1);
  EXPECT_EQ(tree[1].text, "Plugins");
  EXPECT_EQ(tree[1].image, 0);
  EXPECT_EQ(tree[1].depth, 1);
  EXPECT_EQ(tree[2].text, "Saves");
  EXPECT_TRUE(window->visible(ids::kDisplayListId));
  EXPECT_FALSE(window->visible(ids::kPatchListId));
  EXPECT_EQ(window->statusText(), "");
  EXPECT_EQ(window->progressPosition(), 0);
  EXPECT_EQ(window->progressMax(), 100);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread);
  EXPECT_EQ(thread.hwndFocus, window->control(ids::kDisplayListId));

  // The caption is each button's tooltip, except on "Open Active Plugins" and on a disabled
  // button.
  EXPECT_EQ(window->tooltipOf(qs::TBItem1), "Open File(s)");
  EXPECT_EQ(window->tooltipOf(qs::TBItem2), "Open Folder");
  EXPECT_EQ(window->tooltipOf(qs::TBItem3), "");
  EXPECT_EQ(window->tooltipOf(qs::TBItem5), "");
  EXPECT_TRUE(window->close());
}

TEST_F(Window, OpenScanAndPatchEndToEnd) {
  const std::string needs = pluginOf({tableBook("bk_a", false), tableBook("bk_b", true)});
  const std::string fine = pluginOf({tableBook("bk_c", true)});
  const std::string a = folder.write("a.esp", needs);
  const std::string b = folder.write("b.esp", fine);
  const std::string s = folder.write("s.ess", needs);
  folder.write("a.esp.bak", "old backup");
  auto window = start();
  window->click(qs::TBItem4);  // disabled: nothing happens
  ASSERT_TRUE(window->waitIdle());

  window->click(qs::TBItem1);
  window->chooseFiles(folder.path().string(), {"a.esp", "b.esp", "s.ess"});
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(),
            (std::vector<std::string>{"TES Modules", "Plugins", a, b, "Saves", s}));
  EXPECT_EQ(window->buttonStates(), (std::vector<bool>{true, true, true, true, false}));

  window->click(qs::TBItem4);
  EXPECT_EQ(answer(*window, "Information", IDOK), kScanSays);
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(),
            (std::vector<std::string>{"TES Modules", "Plugins", a, "Saves", s}));
  EXPECT_TRUE(window->visible(ids::kPatchListId));
  EXPECT_FALSE(window->visible(ids::kDisplayListId));
  EXPECT_EQ(window->rows(ids::kPatchListId),
            (std::vector<std::string>{a + "|Yes", b + "|No", s + "|Yes"}));
  EXPECT_EQ(window->buttonStates(), std::vector<bool>(5, true));
  EXPECT_EQ(window->statusText(), "");
  EXPECT_EQ(window->progressPosition(), 0);

  // a.esp has a backup already: No keeps both as they are; s.ess is patched.
  window->click(qs::TBItem5);
  EXPECT_EQ(answer(*window, "Confirm", IDNO),
            "Are you sure you want to overwrite the previous backup? \r\ra.esp.bak");
  const std::string thanks = answer(*window, "Information", IDOK);
  EXPECT_TRUE(thanks.starts_with("1 module(s) have been patched.")) << thanks;
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(qs::test::readFile(a), needs);
  EXPECT_EQ(qs::test::readFile(a + ".bak"), "old backup");
  EXPECT_EQ(qs::test::readFile(s + ".bak"), needs);
  EXPECT_GT(qs::test::readFile(s).size(), needs.size());
  EXPECT_EQ(qs::test::readFile(b), fine);
  EXPECT_EQ(window->statusText(), "Patching s.ess");
  EXPECT_EQ(window->buttonStates(), (std::vector<bool>{true, true, true, true, false}));

  // Scanned again: a.esp still needs patching, and Yes replaces its backup.
  window->click(qs::TBItem4);
  answer(*window, "Information", IDOK);
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(), (std::vector<std::string>{"TES Modules", "Plugins", a, "Saves"}));
  window->click(qs::TBItem5);
  EXPECT_EQ(answer(*window, "Confirm", IDYES),
            "Are you sure you want to overwrite the previous backup? \r\ra.esp.bak");
  answer(*window, "Information", IDOK);
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(qs::test::readFile(a + ".bak"), needs);
  EXPECT_EQ(qs::test::readFile(a), qs::test::readFile(s));
  EXPECT_TRUE(window->close());
}

TEST_F(Window, OpenFolderTakesItsModules) {
  const std::string a = folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
  const std::string s = folder.write("s.ess", pluginOf({tableBook("bk_s", false)}));
  folder.write("notes.txt", "not a module");
  auto window = start();
  window->click(qs::TBItem2);
  window->chooseFolder(folder.path().string());
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(),
            (std::vector<std::string>{"TES Modules", "Plugins", a, "Saves", s}));
  EXPECT_EQ(window->buttonStates(), (std::vector<bool>{true, true, true, true, false}));
  EXPECT_TRUE(window->close());
}

// Paths on the command line (relative ones from the working folder) and dropped onto the
// window: folders as Open Folder adds them, then the files as Open File(s) does.
TEST_F(Window, TakesPathsFromItsCommandLineAndFromADrop) {
  std::filesystem::create_directories(folder.path() / "mods");
  const std::string a = folder.write("mods\\a.esp", pluginOf({tableBook("bk_a", false)}));
  const std::string s = folder.write("mods\\s.ess", pluginOf({tableBook("bk_s", false)}));
  const std::string b = folder.write("b.esp", pluginOf({tableBook("bk_b", false)}));
  const std::string c = folder.write("c.ess", pluginOf({tableBook("bk_c", false)}));
  folder.write("notes.txt", "not a module");
  {
    WindowDriver window(program(), folder.path().string(), {}, {"mods", "b.esp", "notes.txt"});
    ASSERT_NE(window.form(), nullptr);
    ASSERT_TRUE(window.waitIdle());
    EXPECT_EQ(window.treeTexts(),
              (std::vector<std::string>{"TES Modules", "Plugins", a, b, "Saves", s}));
    EXPECT_EQ(window.buttonStates(), (std::vector<bool>{true, true, true, true, false}));
    EXPECT_TRUE(window.close());
  }
  auto window = start();
  window->dropFiles({c, (folder.path() / "mods").string()}, POINT{100, 100});
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(),
            (std::vector<std::string>{"TES Modules", "Plugins", a, "Saves", s, c}));
  EXPECT_TRUE(window->close());
}

TEST_F(Window, OpenActivePluginsReadsTheGameFolder) {
  const std::filesystem::path game = folder.path() / "Morrowind";
  std::filesystem::create_directories(game / "Data Files");
  const std::string plugin =
      folder.write("Morrowind/Data Files/Mine.esp", pluginOf({tableBook("bk_m", false)}));
  folder.write("Morrowind/Morrowind.ini",
               "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1=Mine.esp\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string installed = game.string();
  RegSetValueExA(key, "Installed Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(installed.c_str()),
                 static_cast<DWORD>(installed.size() + 1));
  RegCloseKey(key);

  auto window = start();
  window->click(qs::TBItem3);
  ASSERT_TRUE(window->waitIdle());
  const auto texts = window->treeTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_TRUE(std::filesystem::equivalent(texts[2], plugin)) << texts[2];
  EXPECT_EQ(window->buttonStates(), (std::vector<bool>{true, true, false, true, false}));
  EXPECT_TRUE(window->close());
}

TEST_F(Window, OpenActivePluginsReadsTheOpenEnginesListWithoutAGame) {
  // The user's openmw.cfg under Documents\My Games\OpenMW, the profile folder made here.
  const std::filesystem::path profile = folder.path() / "profile";
  const std::filesystem::path data = folder.path() / "Data";
  std::filesystem::create_directories(profile / "Documents" / "My Games" / "OpenMW");
  std::filesystem::create_directories(data);
  const std::string plugin = folder.write("Data/Mine.esp", pluginOf({tableBook("bk_m", false)}));
  folder.write("profile/Documents/My Games/OpenMW/openmw.cfg",
               "data=\"" + data.string() + "\"\r\ncontent=Morrowind.esm\r\ncontent=Mine.esp\r\n");
  WindowDriver window(program(), {}, {{"USERPROFILE", profile.string()}});
  ASSERT_TRUE(window.waitIdle());
  window.click(qs::TBItem3);
  ASSERT_TRUE(window.waitIdle());
  const auto texts = window.treeTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_TRUE(std::filesystem::equivalent(texts[2], plugin)) << texts[2];
  EXPECT_TRUE(window.close());
}

// The rest of the Qt window's fallback cases: a list of masters alone adds nothing and leaves
// the button on; where the game is installed too, its own list is taken.
TEST_F(Window, OpenActivePluginsTakesTheGamesListOverTheOpenEnginesAndNoMasters) {
  const std::filesystem::path profile = folder.path() / "profile";
  std::filesystem::create_directories(profile / "Documents" / "My Games" / "OpenMW");
  folder.write("profile/Documents/My Games/OpenMW/openmw.cfg",
               "data=\"" + folder.path().string() +
                   "\"\r\ncontent=Morrowind.esm\r\ncontent=Tribunal.esm\r\n");
  {
    WindowDriver window(program(), {}, {{"USERPROFILE", profile.string()}});
    ASSERT_TRUE(window.waitIdle());
    window.click(qs::TBItem3);
    ASSERT_TRUE(window.waitIdle());
    EXPECT_EQ(window.treeTexts(), (std::vector<std::string>{"TES Modules", "Plugins", "Saves"}));
    EXPECT_EQ(window.buttonStates(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(window.close());
  }
  std::filesystem::create_directories(folder.path() / "Morrowind" / "Data Files");
  const std::string plugin =
      folder.write("Morrowind/Data Files/Game.esp", pluginOf({tableBook("bk_g", false)}));
  folder.write("Morrowind/Morrowind.ini", "[Game Files]\r\nGameFile0=Game.esp\r\n");
  folder.write("profile/Documents/My Games/OpenMW/openmw.cfg",
               "data=\"" + folder.path().string() + "\"\r\ncontent=Other.esp\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::string installed = (folder.path() / "Morrowind").string();
  RegSetValueExA(key, "Installed Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(installed.c_str()),
                 static_cast<DWORD>(installed.size() + 1));
  RegCloseKey(key);
  WindowDriver window(program(), {}, {{"USERPROFILE", profile.string()}});
  ASSERT_TRUE(window.waitIdle());
  window.click(qs::TBItem3);
  ASSERT_TRUE(window.waitIdle());
  const auto texts = window.treeTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_TRUE(std::filesystem::equivalent(texts[2], plugin)) << texts[2];
  EXPECT_TRUE(window.close());
}

TEST_F(Window, RightClickSelectsTheRowAndThePopupRemoves) {
  const std::string a = folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
  const std::string b = folder.write("b.esp", pluginOf({tableBook("bk_b", false)}));
  const std::string s = folder.write("s.ess", pluginOf({tableBook("bk_s", false)}));
  auto window = start();
  window->click(qs::TBItem1);
  window->chooseFiles(folder.path().string(), {"a.esp", "b.esp", "s.ess"});
  ASSERT_TRUE(window->waitIdle());
  // Row 3 is b.esp: a right click selects it, and Remove Selected takes it away.
  ASSERT_TRUE(window->popup(3, 0));
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(),
            (std::vector<std::string>{"TES Modules", "Plugins", a, "Saves", s}));
  // Over the empty area the popup opens too; Remove All leaves the fixed nodes.
  ASSERT_TRUE(window->popup(-1, 1));
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(), (std::vector<std::string>{"TES Modules", "Plugins", "Saves"}));
  EXPECT_EQ(window->buttonStates(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_TRUE(window->close());
}

// The popup waits for the release, however the hand drifts while the button is down, and
// opens from the keyboard too; none of it removes anything.
TEST_F(Window, PopupOpensOnTheReleaseAndFromTheKeyboard) {
  const std::string a = folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
  const std::string b = folder.write("b.esp", pluginOf({tableBook("bk_b", false)}));
  auto window = start();
  window->click(qs::TBItem1);
  window->chooseFiles(folder.path().string(), {"a.esp", "b.esp"});
  ASSERT_TRUE(window->waitIdle());
  const std::vector<std::string> all{"TES Modules", "Plugins", a, b, "Saves"};
  EXPECT_FALSE(window->rightPressDrift(3, 20, 8)) << "the popup opened on the press";
  EXPECT_TRUE(window->popupShown());
  window->closePopup();
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts(), all);
  EXPECT_TRUE(window->tree()[3].selected);

  struct Key {
    const char* name;
    WORD key;
    bool shift;
  };
  for (const Key& key : {Key{"Menu", VK_APPS, false}, Key{"Shift+F10", VK_F10, true}}) {
    window->clickRow(2);
    window->key(key.key, false, key.shift);
    EXPECT_TRUE(window->popupShown()) << key.name;
    window->closePopup();
    ASSERT_TRUE(window->waitIdle());
  }
  EXPECT_EQ(window->treeTexts(), all);
  EXPECT_TRUE(window->close());
}

// Each command's key runs it as its button does; the focus is on the list in sight at start
// and after each box. A disabled button shows neither its hot picture nor its tooltip.
TEST_F(Window, KeysRunTheCommandsAndTheFocusStaysOnTheList) {
  folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
  auto window = start();
  EXPECT_EQ(window->focus(), window->control(ids::kDisplayListId));

  const HWND toolbar = window->control(ids::kToolbarId);
  const RECT scan = window->buttonRect(qs::TBItem4);
  POINT over{(scan.left + scan.right) / 2, (scan.top + scan.bottom) / 2};
  ClientToScreen(toolbar, &over);
  SetCursorPos(over.x, over.y);
  Sleep(300);
  const auto scanIndex = static_cast<int>(
      SendMessageA(toolbar, TB_COMMANDTOINDEX, ids::kFirstButtonCommand + qs::TBItem4, 0));
  EXPECT_NE(window->hotButton(), scanIndex) << "a disabled button is hot";
  EXPECT_EQ(window->tooltipOf(qs::TBItem4), "");
  EXPECT_EQ(window->tooltipOf(qs::TBItem1), "Open File(s)");

  window->key('O', true);  // Open File(s)
  window->chooseFiles(folder.path().string(), {"a.esp"});
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->treeTexts().size(), 4u);
  EXPECT_EQ(window->focus(), window->control(ids::kDisplayListId));
  EXPECT_EQ(window->tooltipOf(qs::TBItem4), "Scan Modules");
  window->key(VK_F5);  // Scan Modules
  const std::string says = answer(*window, "Information", IDOK);
  EXPECT_TRUE(says.starts_with("You have 1 module(s)")) << says;
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->focus(), window->control(ids::kPatchListId));
  window->key('P', true);  // Patch Modules
  answer(*window, "Information", IDOK);
  ASSERT_TRUE(window->waitIdle());
  EXPECT_TRUE(std::filesystem::exists(folder.file("a.esp") + ".bak"));
  EXPECT_TRUE(window->close());
}

// What the screen shows in `rect` of `control`, once two looks a moment apart agree (a
// repaint may be pending); and the left `part` of each of its lines.
std::string settledPixels(WindowDriver& window, HWND control, const RECT& rect) {
  std::string seen = window.pixels(control, rect);
  for (int i = 0; i < 30; ++i) {
    Sleep(100);
    std::string again = window.pixels(control, rect);
    if (again == seen) break;
    seen = std::move(again);
  }
  return seen;
}

std::string leftOf(const std::string& rgb, const RECT& rect, int part) {
  const auto width = static_cast<size_t>(rect.right - rect.left) * 3;
  std::string left;
  for (size_t line = 0; line + width <= rgb.size(); line += width) {
    left.append(rgb, line, static_cast<size_t>(part) * 3);
  }
  return left;
}

TEST_F(Window, LongPathsShowTheirFileNames) {
  // Two modules whose paths part only in their file names, too long for the tree or lvpatch.
  const std::string deep(120, 'd');
  std::filesystem::create_directories(folder.path() / deep);
  const std::string a = folder.write(deep + "/a.esp", pluginOf({tableBook("bk_a", false)}));
  const std::string b = folder.write(deep + "/b.esp", pluginOf({tableBook("bk_b", true)}));
  auto window = start();
  window->click(qs::TBItem1);
  window->chooseFiles((folder.path() / deep).string(), {"a.esp", "b.esp"});
  ASSERT_TRUE(window->waitIdle());
  SetCursorPos(0, 0);
  // The nodes keep the whole paths; what their rows show starts alike and parts at the end.
  const auto tree = window->tree();
  ASSERT_EQ(tree.size(), 5u);
  EXPECT_EQ(tree[2].text, a);
  EXPECT_EQ(tree[3].text, b);
  ASSERT_FALSE(tree[2].selected || tree[3].selected);
  const HWND view = window->control(ids::kTreeId);
  RECT client{};
  GetClientRect(view, &client);
  std::optional<RECT> rowA = window->treeRowText(2);
  std::optional<RECT> rowB = window->treeRowText(3);
  ASSERT_TRUE(rowA && rowB);
  rowA->right = rowB->right = client.right;
  const std::string shownA = settledPixels(*window, view, *rowA);
  const std::string shownB = settledPixels(*window, view, *rowB);
  const int half = (client.right - rowA->left) / 2;
  EXPECT_EQ(leftOf(shownA, *rowA, half), leftOf(shownB, *rowB, half));
  EXPECT_NE(shownA, shownB) << "the rows show the same start of the paths only";
  // A rest of the pointer on a cut row tells its whole path.
  EXPECT_EQ(
      window->tooltipAt(view, {(rowA->left + client.right) / 2, (rowA->top + rowA->bottom) / 2}),
      a);

  // The same in lvpatch's first column after a scan.
  window->click(qs::TBItem4);
  answer(*window, "Information", IDOK);
  ASSERT_TRUE(window->waitIdle());
  ASSERT_EQ(window->rows(ids::kPatchListId), (std::vector<std::string>{a + "|Yes", b + "|No"}));
  const HWND list = window->control(ids::kPatchListId);
  const RECT cellA = window->listCell(ids::kPatchListId, 0);
  const RECT cellB = window->listCell(ids::kPatchListId, 1);
  const std::string listA = settledPixels(*window, list, cellA);
  const std::string listB = settledPixels(*window, list, cellB);
  const int listHalf = (cellA.right - cellA.left) / 2;
  EXPECT_EQ(leftOf(listA, cellA, listHalf), leftOf(listB, cellB, listHalf));
  EXPECT_NE(listA, listB) << "the cells show the same start of the paths only";
  EXPECT_TRUE(window->close());
}

TEST_F(Window, StaysLiveDuringAScanAndAPatch) {
  const std::string module = unscriptedBooks(1200000);
  folder.write("one.esp", module);
  auto window = startOwnCopy();
  window->click(qs::TBItem1);
  window->chooseFiles(folder.path().string(), {"one.esp"});
  ASSERT_TRUE(window->waitIdle());
  window->click(qs::TBItem4);
  // While it scans, the window answers, with every button disabled and the module named,
  // until the result box.
  const qs::test::win::Liveness live = window->watchUntilBox("Information");
  std::printf("scan of a %zu-byte module: %d answers in %.0f ms, the longest wait %.1f ms\n",
              module.size(), live.answers, live.elapsed, live.longestGap);
  EXPECT_NE(std::find(live.texts.begin(), live.texts.end(), "Scanning one.esp"), live.texts.end());
  EXPECT_EQ(live.buttonsFirstSeen, std::vector<bool>(5, false));
  EXPECT_EQ(live.texts.back(), "");
  // A window that pumped only between modules would never answer with the module named.
  // The goal is an answer at least every 50 ms; bench_window_windows (make bench-windows)
  // measures it on a 300 MB module. Here, on a loaded machine, only a wait of a second
  // fails: one read of the module, or one ordering of its rows, without a pump.
  EXPECT_LT(live.longestGap, 1000.0);
  // The bar follows the read and the walk: it moves within the module, never back, and
  // goes back to 0 once the module is done.
  const auto size = static_cast<int>(module.size());
  int moving = 0;
  for (size_t i = 0; i < live.progress.size(); ++i) {
    const int position = live.progress[i];
    if (position > 0 && position < size) ++moving;
    if (i > 0 && position != 0) {
      EXPECT_GE(position, live.progress[i - 1]) << "the bar went back";
    }
  }
  EXPECT_GE(moving, 2) << live.progress.size() << " positions seen";
  const std::string says = answer(*window, "Information", IDOK);
  EXPECT_TRUE(says.starts_with("You have 1 module(s) which need patched.")) << says;
  ASSERT_TRUE(window->waitIdle());
  EXPECT_EQ(window->statusText(), "");
  EXPECT_EQ(window->rows(ids::kPatchListId),
            (std::vector<std::string>{folder.file("one.esp") + "|Yes"}));

  // The patch answers too, through its re-index and its backup, rewrite, flushes and renames,
  // which give the window's thread no point to pump at.
  window->click(qs::TBItem5);
  const qs::test::win::Liveness patching = window->watchUntilBox("Information");
  std::printf("patch of the same module: %d answers in %.0f ms, the longest wait %.1f ms\n",
              patching.answers, patching.elapsed, patching.longestGap);
  EXPECT_NE(std::find(patching.texts.begin(), patching.texts.end(), "Patching one.esp"),
            patching.texts.end());
  EXPECT_EQ(patching.buttonsFirstSeen, std::vector<bool>(5, false));
  EXPECT_LT(patching.longestGap, 1000.0);
  const std::string patched = answer(*window, "Information", IDOK);
  EXPECT_TRUE(patched.starts_with("1 module(s) have been patched.")) << patched;
  EXPECT_TRUE(std::filesystem::exists(folder.file("one.esp") + ".bak"));
  EXPECT_TRUE(window->close());
}

TEST_F(Window, CloseDuringAScanWaitsForTheRunToEnd) {
  // Long enough to scan that the run pumps: its first pump is due an interval after the click.
  folder.write("one.esp", unscriptedBooks(200000));
  folder.write("two.esp", unscriptedBooks(10));
  auto window = start();
  window->click(qs::TBItem1);
  window->chooseFiles(folder.path().string(), {"one.esp", "two.esp"});
  ASSERT_TRUE(window->waitIdle());
  // The close comes behind the click, so the run's first pump takes it in.
  window->click(qs::TBItem4);
  PostMessageA(window->form(), WM_CLOSE, 0, 0);
  // The process ends once the module in hand is done, with no result box.
  const bool exited = window->exited(60000);
  EXPECT_TRUE(exited);
  if (!exited) {
    for (HWND box : qs::test::win::windowsOf(window->processId(), "#32770")) {
      ADD_FAILURE() << "box left open: " << qs::test::win::windowText(box);
    }
  }
}

}  // namespace
