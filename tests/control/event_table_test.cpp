// The enable table of the five buttons and the table of which list is shown or emptied,
// event by event. Each event runs from two opposite states, so a button or list that the
// event must leave alone is seen to stay on and to stay off.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_harness.h"
#include "support/module_writer.h"
#include "support/unmapped_file_system.h"

namespace qs::test {
namespace {

// Kept compares with the visibility set before the event, so it is tested from visible and from
// hidden.
enum class Shown { Kept, Visible, Hidden };
// Kept means the one seeded row is still there, Emptied means no rows, and Refilled means at least
// one row whose first caption is no longer the seeded one.
enum class Rows { Kept, Emptied, Refilled };

struct ListEffect {
  Shown shown;
  Rows rows;
};

// One row of the table: the test runs arrange, overwrites buttons and lists with a known state,
// runs act, then compares the result with the expected patterns.
struct EventCase {
  const char* event;
  std::function<void(FormHarness&)> arrange;  // the tree and the dialogs' answers
  std::function<void(TForm1&)> act;
  const char* buttons;  // "+" on, "0" off, "-" unchanged
  ListEffect display;
  ListEffect patch;
};

constexpr ListEffect kKept{Shown::Kept, Rows::Kept};
// The rows go but visibility stays: a hidden list must not appear because it was emptied.
constexpr ListEffect kEmptied{Shown::Kept, Rows::Emptied};

// A non-empty gameFiles must end its last line with \r\n, since [General] is appended directly to
// it. The file goes into the folder that the fake registry names as the install folder.
void writeIni(FormHarness& h, std::string_view gameFiles) {
  h.dir.write("Morrowind.ini", "[Game Files]\r\n" + std::string(gameFiles) + "[General]\r\n");
}

// The index counts nodes over the whole tree, fixed ones included: a group is at 1, the first
// plugin at 2 and, with no plugins listed, the first save at 3.
void selectModule(FormHarness& h, int index) {
  h.form->TreeView1MouseDown(MouseButton::Right, h.form->TreeView1.nodeAt(index));
}

// Creates the folder, so it exists even if a case puts no module in it, and queues it as an answer
// of the folder dialog.
void chooseFolder(FormHarness& h, std::string_view name) {
  std::filesystem::create_directories(h.dir.path() / name);
  h.toolkit.folderChoices.push_back((h.dir.path() / name).string());
}

// Built on the first call and shared afterwards; the lambdas capture nothing, so no state passes
// from one run to another.
const std::vector<EventCase>& eventCases() {
  static const std::vector<EventCase> cases = {
      {"Open File(s) confirmed, a module added",
       [](FormHarness& h) { h.toolkit.fileChoices.push_back({{h.module("a.esp", true)}}); },
       [](TForm1& f) { f.TBItem1Click(); }, "---+0", kEmptied, kEmptied},
      {"Open File(s) confirmed, only other extensions",
       [](FormHarness& h) { h.toolkit.fileChoices.push_back({{h.dir.write("a.txt", "")}}); },
       [](TForm1& f) { f.TBItem1Click(); }, "---+0", kEmptied, kEmptied},
      {"Open File(s) confirmed, only a module already listed",
       [](FormHarness& h) {
         // Listing the path first makes the second choice a duplicate. The lists are still emptied
         // and the fourth button still goes on: a confirmed file dialog does this whether or not
         // it adds a node.
         const std::string path = h.module("a.esp", true);
         h.openFiles({path});
         h.toolkit.fileChoices.push_back({{path}});
       },
       [](TForm1& f) { f.TBItem1Click(); }, "---+0", kEmptied, kEmptied},
      {"Open File(s) cancelled", [](FormHarness& h) { h.toolkit.fileChoices.push_back({}); },
       [](TForm1& f) { f.TBItem1Click(); }, "-----", kKept, kKept},
      {"Open Folder, nothing matches the search",
       [](FormHarness& h) {
         // The folder holds a file, but none that the search takes. This turns the fifth button
         // off, whereas a search whose finds are merely not added changes nothing.
         chooseFolder(h, "empty");
         h.dir.write("empty/readme.txt", "");
       },
       [](TForm1& f) { f.TBItem2Click(); }, "----0", kKept, kKept},
      {"Open Folder, a module added",
       [](FormHarness& h) {
         chooseFolder(h, "mods");
         h.module("mods/x.esp", true);
       },
       [](TForm1& f) { f.TBItem2Click(); }, "---+0", kEmptied, kEmptied},
      {"Open Folder, only a master found",
       [](FormHarness& h) {
         // A master counts as found, so the fifth button stays as it was, but it is not added, so
         // the fourth is not turned on and the lists keep their rows.
         chooseFolder(h, "masters");
         h.module("masters/z.esm", true);
       },
       [](TForm1& f) { f.TBItem2Click(); }, "-----", kKept, kKept},
      {"Open Folder, only modules already listed found",
       [](FormHarness& h) {
         chooseFolder(h, "mods");
         h.openFiles({h.module("mods/x.esp", true)});
       },
       [](TForm1& f) { f.TBItem2Click(); }, "-----", kKept, kKept},
      {"Open Active Plugins, plugins added",
       [](FormHarness& h) { writeIni(h, "GameFile0=Morrowind.esm\r\nGameFile1=Mod.esp\r\n"); },
       [](TForm1& f) { f.TBItem3Click(); }, "--0+0", kEmptied, kEmptied},
      {"Open Active Plugins, only masters, tree empty",
       [](FormHarness& h) { writeIni(h, "GameFile0=Morrowind.esm\r\n"); },
       [](TForm1& f) { f.TBItem3Click(); }, "--+00", kEmptied, kEmptied},
      {"Open Active Plugins, only masters, modules listed before",
       [](FormHarness& h) {
         // With a.esp already in the tree the fourth button goes on although the settings file
         // adds nothing; with an empty tree the same file gives --+00.
         writeIni(h, "GameFile0=Morrowind.esm\r\n");
         h.openFiles({h.module("a.esp", true)});
       },
       [](TForm1& f) { f.TBItem3Click(); }, "--0+0", kEmptied, kEmptied},
      {"Open Active Plugins, no settings file", [](FormHarness&) {},
       [](TForm1& f) { f.TBItem3Click(); }, "--+00", kEmptied, kEmptied},
      {"Remove Selected, modules left",
       [](FormHarness& h) {
         // Two plugins, so that removing the one at index 2 leaves the other and the third and
         // fourth buttons stay as they were.
         h.openFiles({h.module("a.esp", true), h.module("b.esp", true)});
         selectModule(h, 2);
       },
       [](TForm1& f) { f.Removefromlist1Click(); }, "----0", kEmptied, kEmptied},
      {"Remove Selected, a group selected, modules left",
       [](FormHarness& h) {
         h.openFiles({h.module("a.esp", true)});
         selectModule(h, 1);
       },
       [](TForm1& f) { f.Removefromlist1Click(); }, "----0", kEmptied, kEmptied},
      {"Remove Selected, the last module",
       [](FormHarness& h) {
         // The three fixed nodes take 0 to 2, so the only save is at 3. Removing it leaves no
         // modules, which turns the third button on and the fourth off.
         h.openFiles({h.module("a.ess", true)});
         selectModule(h, 3);
       },
       [](TForm1& f) { f.Removefromlist1Click(); }, "--+00", kEmptied, kEmptied},
      {"Remove All",
       [](FormHarness& h) {
         h.openFiles({h.module("a.esp", true), h.module("b.ess", true)});
       },
       [](TForm1& f) { f.RemoveAll1Click(); }, "--+00", kEmptied, kEmptied},
      {"Scan Modules with only the fixed nodes",
       [](FormHarness&) {},
       [](TForm1& f) { f.TBItem4Click(); },
       "-----",
       {Shown::Visible, Rows::Kept},
       {Shown::Hidden, Rows::Emptied}},
      {"Scan Modules ends, n > 0",
       [](FormHarness& h) {
         // One module that needs a patch is enough for +++++; when none does, the last two buttons
         // end up off.
         h.openFiles({h.module("a.esp", true), h.module("b.ess", false)});
       },
       [](TForm1& f) { f.TBItem4Click(); },
       "+++++",
       {Shown::Hidden, Rows::Refilled},
       {Shown::Visible, Rows::Refilled}},
      {"Scan Modules ends, n = 0",
       [](FormHarness& h) { h.openFiles({h.module("a.esp", false)}); },
       [](TForm1& f) { f.TBItem4Click(); },
       "+++00",
       {Shown::Hidden, Rows::Refilled},
       {Shown::Visible, Rows::Refilled}},
      {"Scan Modules ends, no module opens",
       [](FormHarness& h) { h.openFiles({h.install() + "/missing.esp"}); },
       [](TForm1& f) { f.TBItem4Click(); },
       "+++00",
       {Shown::Hidden, Rows::Kept},
       {Shown::Visible, Rows::Emptied}},
      {"Patch Modules ends, no row reads Yes",
       [](FormHarness&) {},
       [](TForm1& f) { f.TBItem5Click(); },
       "++++0",
       {Shown::Hidden, Rows::Kept},
       {Shown::Visible, Rows::Kept}},
  };
  return cases;
}

struct BeforeState {
  const char* buttons;
  // lvpatch gets the opposite value, so exactly one of the two lists is visible when the event
  // starts.
  bool displayVisible;
};

// Opposite states: every button and each list's visibility differs between the two.
constexpr BeforeState kBeforeStates[] = {{"+0+0+", true}, {"0+0+0", false}};

void expectList(const ReportList& list, ListEffect effect, bool visibleBefore,
                std::string_view captionBefore, const char* name) {
  SCOPED_TRACE(name);
  switch (effect.shown) {
    case Shown::Kept:
      EXPECT_EQ(list.visible(), visibleBefore);
      break;
    case Shown::Visible:
      EXPECT_TRUE(list.visible());
      break;
    case Shown::Hidden:
      EXPECT_FALSE(list.visible());
      break;
  }
  switch (effect.rows) {
    case Rows::Kept:
      // A wrong count leaves this function before caption(0) is asked of a row that may not exist;
      // the calling test goes on.
      ASSERT_EQ(list.rowCount(), 1u);
      EXPECT_EQ(list.caption(0), captionBefore);
      break;
    case Rows::Emptied:
      EXPECT_EQ(list.rowCount(), 0u);
      break;
    case Rows::Refilled:
      ASSERT_GE(list.rowCount(), 1u);
      // A new first caption shows that the old row was replaced, not merely followed by new ones.
      EXPECT_NE(list.caption(0), captionBefore);
      break;
  }
}

TEST(EventTable, ButtonsAndListsFollowEachEvent) {
  for (const EventCase& c : eventCases()) {
    for (const BeforeState& before : kBeforeStates) {
      SCOPED_TRACE(std::string(c.event) + ", buttons before " + before.buttons);
      FormHarness h;
      h.start();
      // This must come before the seeding below: clicks made while arranging change buttons and
      // lists too, and only their effect on the tree should remain.
      c.arrange(h);
      TForm1& form = *h.form;
      form.buttons.restore(buttonStates(before.buttons));
      form.lvdisplay.clear();
      form.lvdisplay.addRow({"Shown before", "model", "script"});
      form.lvdisplay.setVisible(before.displayVisible);
      form.lvpatch.clear();
      // The second cell reads No, which the Patch Modules case depends on: its arrange adds
      // nothing, so this is the row the event finds.
      form.lvpatch.addRow({"/nowhere/listed-before.esp", "No"});
      form.lvpatch.setVisible(!before.displayVisible);

      c.act(form);

      // For example, the change ---+0 turns +0+0+ into +0++0 but leaves 0+0+0 as it is.
      EXPECT_EQ(buttonPattern(form.buttons), applyChange(before.buttons, c.buttons));
      expectList(form.lvdisplay, c.display, before.displayVisible, "Shown before", "lvdisplay");
      expectList(form.lvpatch, c.patch, !before.displayVisible, "/nowhere/listed-before.esp",
                 "lvpatch");
    }
  }
}

TEST(EventTable, StartUpLeavesTheOpenCommandsOnAndTheBookListShown) {
  FormHarness h;
  h.start();
  EXPECT_EQ(buttonPattern(h.form->buttons), "+++00");
  EXPECT_TRUE(h.form->lvdisplay.visible());
  EXPECT_FALSE(h.form->lvpatch.visible());
}

// While modules are indexed every button is off and the book list is the one shown; a
// module that cannot be opened turns nothing off.
TEST(EventTable, ButtonsAreOffFromTheFirstIndexingToTheEndOfTheScan) {
  FormHarness h;
  h.start();
  // The missing file comes first, so its box is seen before a module is indexed; a.esp needs a
  // patch, which puts the fifth button on at the end.
  h.openFiles({h.install() + "/missing.esp", h.module("a.esp", true), h.module("b.esp", false)});
  // Boxes and pumps share one list so that their order can be checked as well.
  std::vector<std::string> seen;
  h.toolkit.onBox = [&](const Box&) { seen.push_back("box " + buttonPattern(h.form->buttons)); };
  h.toolkit.onPump = [&] {
    seen.push_back(
        "pump " + buttonPattern(h.form->buttons) +
        (h.form->lvdisplay.visible() && !h.form->lvpatch.visible() ? " display" : " patch"));
  };
  h.form->click(TBItem4);
  // Two boxes and at least one pump between them; otherwise the loop below would check nothing.
  ASSERT_GE(seen.size(), 3u);
  // Start-up gives +++00 and opening files applies ---+0, hence ++++0: the failed open has not
  // touched the buttons.
  EXPECT_EQ(seen.front(), "box ++++0") << "the unopenable module is reported first";
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], "pump 00000 display");
  EXPECT_EQ(seen.back(), "box 00000") << "the result box comes before the buttons go back on";
  EXPECT_EQ(buttonPattern(h.form->buttons), "+++++");
}

// Modules read, not mapped, with what has been read so far; a module can be made to claim
// more bytes than it holds, so that its read fails at the end.
class WatchedReads : public UnmappedFileSystem {
 public:
  uint64_t bytesRead = 0;  // of the file opened last
  uint64_t claimedExtra = 0;

  // Resets the mark, so a scan does not start with the count of the file before it.
  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    bytesRead = 0;
    return std::make_unique<Watched>(UnmappedFileSystem::openRead(path), *this);
  }

 private:
  class Watched : public InputFile {
   public:
    Watched(std::unique_ptr<InputFile> file, WatchedReads& owner)
        : file_(std::move(file)), owner_(owner) {}
    // With one extra byte, a reader that goes by size() asks for data past the real end, after the
    // earlier blocks have been delivered.
    uint64_t size() const override { return file_->size() + owner_.claimedExtra; }
    // The mark moves after the inner read returns, so a read that throws is not counted; the
    // maximum keeps a repeated read of an earlier part from lowering it.
    void readAt(uint64_t offset, char* destination, size_t count) override {
      file_->readAt(offset, destination, count);
      owner_.bytesRead = std::max<uint64_t>(owner_.bytesRead, offset + count);
    }

   private:
    std::unique_ptr<InputFile> file_;
    WatchedReads& owner_;
  };
};

// A module of a few read blocks lets the window's events run while it is read, with every
// button off, as during its walk; one whose read fails part way gets its error box with the
// buttons as they were before the read.
TEST(EventTable, EventsRunWhileAModuleIsReadWithEveryButtonOff) {
  FormHarness h;
  WatchedReads files;
  // start() would use the machine's file system, and the reads would go unwatched.
  h.make(files, h.referencePath).FormCreate();
  const std::string path = h.dir.write("large.esp", unscriptedBooks(80000));
  const uint64_t size = std::filesystem::file_size(path);
  // With more than two blocks to read, a pump between blocks finds some bytes read and some still
  // to come.
  ASSERT_GT(size, 2 * kReadBlockBytes);
  h.openFiles({path});

  // Both passes use the same form and tree, so the second scans the same module again with its
  // size overstated by one byte.
  for (const bool readFails : {false, true}) {
    SCOPED_TRACE(readFails ? "the read fails" : "the module opens");
    files.claimedExtra = readFails ? 1 : 0;
    // Uneven, so that each button is seen to get its own state back.
    const std::string before = "+0+0+";
    h.form->buttons.restore(buttonStates(before));
    std::vector<std::string> duringRead;
    std::vector<std::string> atBox;
    // Both hooks are set anew in each pass because they refer to vectors that end with it.
    h.toolkit.onPump = [&] {
      // Leaves out pumps before the first byte and after the last, such as those of the walk.
      if (files.bytesRead > 0 && files.bytesRead < size) {
        duringRead.push_back(buttonPattern(h.form->buttons));
      }
    };
    h.toolkit.onBox = [&](const Box& box) {
      if (box.kind == BoxKind::Plain) atBox.push_back(buttonPattern(h.form->buttons));
    };
    h.form->TBItem4Click();
    // Without this the loop below would pass even if no event had run during the read.
    ASSERT_FALSE(duringRead.empty());
    for (const std::string& pattern : duringRead) EXPECT_EQ(pattern, "00000");
    if (readFails) {
      EXPECT_EQ(h.toolkit.texts(BoxKind::Plain).back(), "Error when loading module..\r\r" + path);
      // Comparing whole vectors also checks that exactly one such box appeared.
      EXPECT_EQ(atBox, std::vector<std::string>{before});
    } else {
      EXPECT_TRUE(atBox.empty());
      EXPECT_EQ(h.form->lvpatch.rowCount(), 1u);
    }
  }
}

}  // namespace
}  // namespace qs::test
