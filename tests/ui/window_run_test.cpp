// Whole commands through the real window: the toolbar's buttons clicked with the mouse,
// the tree's popup opened with a right press, modules in a temporary folder, and what the
// window shows and the disk holds afterwards.

#include <atomic>
#include <chrono>
#include <filesystem>

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "support/faulty_file_system.h"
#include "support/module_writer.h"
#include "support/qt_test_main.h"
#include "support/window_fixture.h"

using qs::test::Book;
using qs::test::pluginOf;
using qs::test::ShownBox;
using qs::test::tableBook;
using qs::test::unscriptedBooks;
using qs::test::WindowFixture;

namespace {

// Runs open, scan, patch and remove commands by clicking the window's own buttons and menu, then
// compares the tree, the lists, the button states and the files. A click returns when its command
// is finished, so results can be read on the next line. Answers for the scripted toolkit must
// therefore be queued before the click that asks for them, and its `shown` list collects the
// message boxes. Anything that must happen while a menu, a dialog or a scan is still running is
// armed beforehand, through a timer or the toolkit's pump hook.
void clickButton(qs::ui::MainWindow& window, qs::Button which) {
  QTest::mouseClick(window.button(which), Qt::LeftButton);
}

// Ordered by button number, so an expected vector reads like the toolbar from left to right.
std::vector<bool> buttonStates(qs::ui::MainWindow& window) {
  std::vector<bool> states;
  for (int b = 0; b < qs::kButtonCount; ++b) {
    states.push_back(window.button(static_cast<qs::Button>(b))->isEnabled());
  }
  return states;
}

// Walks the tree depth first and drops the levels. A module's group can still be read from its
// position: plugins stand between "Plugins" and "Saves", saves after "Saves".
QStringList treeTexts(QTreeWidget* tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
  return texts;
}

// Joins the cells of a row with a bar. An empty last cell leaves a bar at the end, as in a book
// row without a script.
QStringList rows(QTreeView* list) {
  QStringList shown;
  QAbstractItemModel* model = list->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c) cells << model->index(r, c).data().toString();
    shown << cells.join(QLatin1Char('|'));
  }
  return shown;
}

// Reads the bytes as UTF-8, which matters for paths with Cyrillic names.
QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// Runs `act` with the popup menu that a right press opens, from inside the menu's loop.
void whenPopupShown(std::function<void(QMenu*)> act, bool* shown) {
  // The timer has to be running before the press, because the code that opens the popup may not
  // return until the menu closes. `act` and `shown` are used later from the timer, so what they
  // refer to must still be alive then.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act, shown] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    // Stopped before `act` runs, since `act` may process events and would otherwise be entered a
    // second time.
    poll->stop();
    poll->deleteLater();
    *shown = true;
    act(menu);
    // If `act` left the menu open, it is closed here so that the menu's loop can end.
    if (menu->isVisible()) menu->close();
  });
  poll->start();
}

// The text must match exactly; the result is null when the menu has no such action.
QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Posts `event` at the first pump of a run, then holds each later pump back until the pump
// is due, so that the event runs inside the run however fast the walk is.
void postInsideTheRun(qs::test::ScriptedQtToolkit& toolkit, std::function<void()> event,
                      bool* ran) {
  toolkit.beforePump = [&toolkit, event, ran, posted = false]() mutable {
    if (!posted) {
      posted = true;
      QTimer::singleShot(0, [event, ran] {
        *ran = true;
        event();
      });
    } else if (!*ran) {
      QTest::qSleep(qs::kPumpInterval + 1);
    } else {
      toolkit.beforePump = nullptr;
    }
  };
}

// A right press as the platform delivers it, so the popup follows as it does for a user.
void rightPress(qs::ui::MainWindow& window, QWidget* viewport, QPoint at) {
  // The press is sent to the native window, not to the widget, so the point must be in window
  // coordinates. Sent straight to the widget, it would not lead to a context menu event.
  const QPoint inWindow = viewport->mapTo(&window, at);
  QTest::mousePress(window.windowHandle(), Qt::RightButton, {}, inWindow);
  QTest::mouseRelease(window.windowHandle(), Qt::RightButton, {}, inWindow);
}

}  // namespace

class WindowRunTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests. Without it, closing the last window of one test would ask
  // the application to quit while later tests still need it.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void scanThenPatchEndToEnd() {
    WindowFixture f;
    // One book without its script is enough to make a module need patching; `fine` holds a
    // scripted book alone.
    const std::string needs = pluginOf({tableBook("bk_a", false), tableBook("bk_b", true)});
    const std::string fine = pluginOf({tableBook("bk_c", true)});
    const std::string a = f.folder.write("a.esp", needs);
    const std::string b = f.folder.write("b.esp", fine);
    const std::string s = f.folder.write("s.ess", needs);
    // Taken before any command runs, to be compared with the date after patching.
    const qs::FileTime aTime = qs::systemFileSystem().status(a).lastWrite;
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Scanning has nothing to work on before modules are opened, and patching nothing before a
    // scan.
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, true, false, false}));
    clickButton(f.window, qs::TBItem4);  // disabled: nothing happens
    QVERIFY(f.toolkit.shown.empty());

    // Queued first, because the click on the next line asks for the files before it returns.
    f.toolkit.openAnswers.push_back(std::vector<std::string>{a, b, s});
    clickButton(f.window, qs::TBItem1);
    // One answer with three files is split into groups: the two .esp files go under "Plugins" and
    // the .ess file under "Saves".
    QCOMPARE(treeTexts(f.window.tree()),
             QStringList({"TES Modules", "Plugins", q(a), q(b), "Saves", q(s)}));
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, true, true, false}));

    clickButton(f.window, qs::TBItem4);
    QCOMPARE(f.toolkit.shown,
             (std::vector<ShownBox>{{ShownBox::Information,
                                     "You have 2 module(s) which need patched.\r\rClick the "
                                     "\"Patch Modules\" button if you want to patch these "
                                     "modules."}}));
    // The scan takes `b` out of the tree because it needs nothing, while the list below still
    // reports it with "No".
    QCOMPARE(treeTexts(f.window.tree()),
             QStringList({"TES Modules", "Plugins", q(a), "Saves", q(s)}));
    QVERIFY(f.window.patchList()->isVisible());
    QVERIFY(!f.window.displayList()->isVisible());
    QCOMPARE(rows(f.window.patchList()), QStringList({q(a) + "|Yes", q(b) + "|No", q(s) + "|Yes"}));
    QCOMPARE(buttonStates(f.window), std::vector<bool>(5, true));
    QCOMPARE(f.window.statusBar()->textPanel()->text(), QString());
    // After a scan the status text and the bar are back at their starting values. Patching
    // differs: its last text stays, as checked further down.
    QCOMPARE(f.window.statusBar()->progressPanel()->value(), 0);

    // Emptied so that the next comparison sees the boxes of the patch command alone.
    f.toolkit.shown.clear();
    clickButton(f.window, qs::TBItem5);
    QCOMPARE(f.toolkit.shown,
             (std::vector<ShownBox>{{ShownBox::Information,
                                     "2 module(s) have been patched.\r\rClick the \"Scan "
                                     "Modules\" button again if you wish to check these "
                                     "modules have been patched correctly."}}));
    QCOMPARE(f.toolkit.surprises, 0);
    QVERIFY(f.window.patchList()->isVisible());
    // The list keeps the scan's findings after patching; "Yes" changes only through a new scan.
    QCOMPARE(rows(f.window.patchList()), QStringList({q(a) + "|Yes", q(b) + "|No", q(s) + "|Yes"}));
    // Patching switches its own button off, so the same modules are not patched twice without a
    // scan between.
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, true, true, false}));
    QCOMPARE(f.window.statusBar()->textPanel()->text(), QStringLiteral("Patching s.ess"));
    // On disk: each backup is the module as it was, the module gained the scripts and kept
    // its date, and the module that needed nothing is untouched.
    QCOMPARE(qs::test::readFile(a + ".bak"), needs);
    QCOMPARE(qs::test::readFile(s + ".bak"), needs);
    // Compared byte for byte, and the missing backup on the next line shows that no patch was
    // tried on it.
    QCOMPARE(qs::test::readFile(b), fine);
    QVERIFY(!std::filesystem::exists(b + ".bak"));
    QVERIFY(qs::test::readFile(a).size() > needs.size());
    // Both started from the same bytes, so the same patch must give the same result for a plugin
    // and a save.
    QCOMPARE(qs::test::readFile(s), qs::test::readFile(a));
    QVERIFY(qs::systemFileSystem().status(a).lastWrite == aTime);

    // Scanned again, both need nothing now.
    f.toolkit.shown.clear();
    clickButton(f.window, qs::TBItem4);
    QCOMPARE(f.toolkit.shown.size(), size_t{1});
    QVERIFY(f.toolkit.shown[0].text.starts_with("Congratulations."));
    // Now that `a` and `s` need nothing either, they leave the tree as `b` did. With no module
    // left, the scan button goes off again.
    QCOMPARE(treeTexts(f.window.tree()), QStringList({"TES Modules", "Plugins", "Saves"}));
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, true, false, false}));
  }

  // A Russian edition: the registry's code page 1251 finds the plugin that Morrowind.ini
  // names in Cyrillic, and the book list shows the module's titles as Cyrillic.
  void russianEditionFindsItsPluginAndShowsCyrillicTitles() {
    WindowFixture f;
    // "Книги.esp" in the ini's code page and as the file system names it; "Проповеди".
    const std::string iniName = "\xCA\xED\xE8\xE3\xE8.esp";
    // The same five letters take 5 bytes in the ini and 10 here: CA in code page 1251 is D0 9A in
    // UTF-8. The plugin is found only if the name is converted.
    const std::string hostName = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8.esp";
    // Only the title is replaced; the book still lacks its script, so its module shows up as
    // needing a patch.
    Book sermons = tableBook("bk_sermons", false);
    sermons.name = "\xCF\xF0\xEE\xEF\xEE\xE2\xE5\xE4\xE8";
    f.folder.write("Morrowind.ini", "[Game Files]\r\nGameFile0=" + iniName + "\r\n");
    std::filesystem::create_directories(f.folder.path() / "Data Files");
    const std::string plugin = f.folder.write("Data Files/" + hostName, pluginOf({sermons}));
    // The registry value points to the temporary folder, which now holds the ini and "Data Files"
    // as a game folder would.
    f.registry.value = f.folder.path().string();
    f.registry.acp = "1251";
    f.window.start();

    clickButton(f.window, qs::TBItem3);
    QCOMPARE(treeTexts(f.window.tree()),
             QStringList({"TES Modules", "Plugins", q(plugin), "Saves"}));
    // Checks the name against letters spelled out here, independent of `q()` and of the path the
    // test built itself.
    QVERIFY(treeTexts(f.window.tree())[2].endsWith(
        QString::fromUtf8("\u041a\u043d\u0438\u0433\u0438.esp")));
    clickButton(f.window, qs::TBItem4);
    QCOMPARE(f.toolkit.shown.size(), size_t{1});
    QCOMPARE(rows(f.window.patchList()), QStringList({q(plugin) + "|Yes"}));
    // The cells are name, model and script. The script is empty, hence the bar at the end.
    QCOMPARE(
        rows(f.window.displayList()),
        QStringList({QString::fromUtf8("\u041f\u0440\u043e\u043f\u043e\u0432\u0435\u0434\u0438") +
                     "|m\\Text_Octavo_01.nif|"}));
  }

  // No game installed: the open engine's content list stands in for the game's, and with
  // neither the button only stays on.
  void openActivePluginsFallsBackOnTheOpenEnginesContentList() {
    WindowFixture f;
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Neither source exists yet, so the click leaves the tree with its three fixed nodes and shows
    // no box.
    clickButton(f.window, qs::TBItem3);
    QCOMPARE(treeTexts(f.window.tree()), QStringList({"TES Modules", "Plugins", "Saves"}));
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, true, false, false}));
    QVERIFY(f.toolkit.shown.empty());

    // The data folder and the configuration are created while the window is open, so the second
    // click must look at the disk again.
    std::filesystem::create_directories(f.folder.path() / "data");
    const std::string plugin =
        f.folder.write("data/Books.esp", pluginOf({tableBook("bk_a", false)}));
    std::filesystem::create_directories(f.folder.path() / "home/.config/openmw");
    // The configuration says "books.esp" while the file is "Books.esp": the match ignores case,
    // and the tree shows the spelling on disk. "Morrowind.esm" is listed too, but no such file was
    // written and it does not appear.
    f.folder.write(
        "home/.config/openmw/openmw.cfg",
        "data=\"" + f.folder.file("data") + "\"\ncontent=Morrowind.esm\ncontent=books.esp\n");
    clickButton(f.window, qs::TBItem3);
    QCOMPARE(treeTexts(f.window.tree()),
             QStringList({"TES Modules", "Plugins", q(plugin), "Saves"}));
    // After a successful load the third button goes off, unlike after the empty click above.
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, false, true, false}));
    clickButton(f.window, qs::TBItem4);
    QCOMPARE(rows(f.window.patchList()), QStringList({q(plugin) + "|Yes"}));
  }

  void rightPressSelectsTheRowThenRemoveSelectedRemovesIt() {
    WindowFixture f;
    const std::string a = f.folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
    const std::string b = f.folder.write("b.esp", pluginOf({tableBook("bk_b", false)}));
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.toolkit.openAnswers.push_back(std::vector<std::string>{a, b});
    clickButton(f.window, qs::TBItem1);
    qs::ui::ModuleTreeView* tree = f.window.tree();
    // Puts the selection away from the row to be removed, so the removal succeeds only if the
    // right press itself selects that row.
    tree->setCurrentItem(tree->topLevelItem(0));  // the root, chosen by hand

    bool shown = false;
    QStringList items;
    // Armed before the press. The items are only collected in here and compared afterwards,
    // because a failed check inside the lambda would leave the lambda and not the test.
    whenPopupShown(
        [&](QMenu* menu) {
          for (QAction* action : menu->actions()) {
            // A disabled item gets a suffix, so a single comparison covers the texts, their order
            // and whether they can be chosen.
            items << action->text() + (action->isEnabled() ? "" : " (off)");
          }
          QAction* remove = actionNamed(menu, QStringLiteral("Remove Selected"));
          // Clicks where the item is drawn, so the menu closes and runs its action as it does for
          // a user.
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        },
        &shown);
    // Nodes count from the top through the levels: 0 is the root, 1 "Plugins", 2 `a`, 3 `b`.
    QTreeWidgetItem* rowB = tree->itemOf(f.form.TreeView1.nodeAt(3));
    QCOMPARE(rowB->text(0), q(b));
    rightPress(f.window, tree->viewport(), tree->visualItemRect(rowB).center());
    QTRY_VERIFY(shown);
    QCOMPARE(items, QStringList({"Remove Selected", "Remove All"}));
    QCOMPARE(treeTexts(tree), QStringList({"TES Modules", "Plugins", q(a), "Saves"}));
    QCOMPARE(buttonStates(f.window), (std::vector<bool>{true, true, true, true, false}));

    // Over the empty area the popup opens too, and the selection stays where it was.
    tree->setCurrentItem(tree->itemOf(f.form.PluginsNode));
    // Still true from the first popup, so it must be reset or the wait below would pass at once.
    shown = false;
    whenPopupShown([](QMenu* menu) { menu->close(); }, &shown);
    // Five pixels above the lower edge, well below the few rows of this tree.
    rightPress(f.window, tree->viewport(), QPoint(10, tree->viewport()->height() - 5));
    QTRY_VERIFY(shown);
    QCOMPARE(f.form.TreeView1.selected(), f.form.PluginsNode);
  }

  void windowStaysLiveDuringAScanAndIgnoresThePopup() {
    WindowFixture f;
    // Enough books to keep the walk going until its pumps come round.
    const std::string big = f.folder.write("big.esp", unscriptedBooks(2000));
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.toolkit.openAnswers.push_back(std::vector<std::string>{big});
    clickButton(f.window, qs::TBItem1);

    // An event inside the walk's pumps: what the window shows then, and a popup command
    // chosen in the middle of the run.
    QString text;
    // A value the bar cannot report, so it cannot be mistaken for a real position if the event
    // does not run.
    int position = -1;
    std::vector<bool> states;
    bool ran = false;
    postInsideTheRun(
        f.toolkit,
        [&] {
          // The values are copied while the scan is running; by the time the click returns, the
          // window has already changed back.
          text = f.window.statusBar()->textPanel()->text();
          position = f.window.statusBar()->progressPanel()->value();
          states = buttonStates(f.window);
          f.window.tree()->popupMenu()->actions().at(1)->trigger();  // Remove All
        },
        &ran);
    clickButton(f.window, qs::TBItem4);
    // Checked first, since the values below mean nothing if the event did not run inside the scan.
    QVERIFY(ran);
    QCOMPARE(text, QStringLiteral("Scanning big.esp"));
    QVERIFY(position > 0);
    // All five buttons are off during the run, so no second command can start from the toolbar.
    QCOMPARE(states, std::vector<bool>(5, false));
    // The module is still there: "Remove All" chosen during the run had no effect, neither at once
    // nor afterwards.
    QCOMPARE(treeTexts(f.window.tree()), QStringList({"TES Modules", "Plugins", q(big), "Saves"}));
    QCOMPARE(rows(f.window.patchList()), QStringList({q(big) + "|Yes"}));
    // Taken in at the end of the walk: every book of the module.
    f.form.lvdisplay.setVisible(true);
    f.window.refresh();
    QCOMPARE(f.window.displayList()->model()->rowCount(), 2000);
  }

  // The patch's file steps give the window's thread no point to pump at; events that come
  // while each one holds the disk are still answered, with the module named and every button
  // off, before the step ends.
  void windowStaysLiveDuringAPatchsFileSteps() {
    qs::test::FaultyFileSystem files(qs::systemFileSystem());
    WindowFixture f(files);
    const std::string big = f.folder.write("big.esp", unscriptedBooks(2000));
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.toolkit.openAnswers.push_back(std::vector<std::string>{big});
    clickButton(f.window, qs::TBItem1);
    clickButton(f.window, qs::TBItem4);
    QCOMPARE(rows(f.window.patchList()), QStringList({q(big) + "|Yes"}));

    struct Seen {
      explicit Seen(qs::test::FileOp step) : op(step) {}
      qs::test::FileOp op;
      bool tried = false;
      bool answered = false;
      QString text;
      std::vector<bool> states;
    };
    std::vector<Seen> seen = {Seen(qs::test::FileOp::kWrite), Seen(qs::test::FileOp::kFlush),
                              Seen(qs::test::FileOp::kReplace)};
    files.beforeStep = [&](const qs::test::FileStep& step) {
      for (Seen& one : seen) {
        if (one.op != step.op || one.tried) continue;
        one.tried = true;
        std::atomic<bool> done{false};
        QMetaObject::invokeMethod(
            &f.window,
            [&] {
              one.text = f.window.statusBar()->textPanel()->text();
              one.states = buttonStates(f.window);
              done = true;
            },
            Qt::QueuedConnection);
        // Long enough that only a step that keeps the window from pumping gives up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) QTest::qSleep(1);
        one.answered = done;
        if (!done) QCoreApplication::processEvents();  // the test's own event, not left behind
      }
    };
    clickButton(f.window, qs::TBItem5);
    files.beforeStep = nullptr;
    for (const Seen& one : seen) {
      QVERIFY2(one.answered, "no event ran while a file step held the disk");
      QCOMPARE(one.text, QStringLiteral("Patching big.esp"));
      QCOMPARE(one.states, std::vector<bool>(5, false));
    }
    QCOMPARE(f.toolkit.shown.back().kind, ShownBox::Information);
    QVERIFY(std::filesystem::exists(big + ".bak"));
  }

  void closingDuringAScanWaitsForTheModuleInHand() {
    WindowFixture f;
    // The first module is the long one, so the close arrives while it is being scanned and the
    // second is still waiting.
    const std::string one = f.folder.write("one.esp", unscriptedBooks(500));
    const std::string two = f.folder.write("two.esp", unscriptedBooks(10));
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.toolkit.openAnswers.push_back(std::vector<std::string>{one, two});
    clickButton(f.window, qs::TBItem1);
    bool stillOpen = false;
    bool ran = false;
    postInsideTheRun(
        f.toolkit,
        [&] {
          // The close is asked for inside the scan. The window must still be visible right after
          // it, and gone once the click has returned.
          f.window.close();
          stillOpen = f.window.isVisible();
        },
        &ran);
    clickButton(f.window, qs::TBItem4);
    QVERIFY(ran);
    QVERIFY(stillOpen);
    QVERIFY(!f.window.isVisible());
    QVERIFY(f.toolkit.shown.empty());                // no result message after a close
    // One row for two opened modules: the first was completed and the second was not started.
    QCOMPARE(f.form.lvpatch.rowCount(), size_t{1});  // the module in hand finished
  }

  void realBoxAndRealFileDialogAnsweredThroughTheirWidgets() {
    qs::test::RealWindowFixture f;
    const std::string a = f.folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
    f.folder.write("notes.txt", "not a module");
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    bool chose = false;
    // One timer serves both dialogs, and its parent deletes it with the test object. It has to run
    // before each click, because the click does not return while a modal dialog is open.
    auto* poll = new QTimer(this);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, [&, poll] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      poll->stop();
      chose = true;
      // The directory is set first so that the bare file name typed below is found in the
      // temporary folder.
      dialog->setDirectory(QString::fromStdString(f.folder.path().string()));
      // This is the object name inside Qt's own file dialog; a native dialog would have no such
      // child.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText(QStringLiteral("a.esp"));
      QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start();
    clickButton(f.window, qs::TBItem1);
    QVERIFY(chose);
    QCOMPARE(treeTexts(f.window.tree()), QStringList({"TES Modules", "Plugins", q(a), "Saves"}));

    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The first handler stays connected, but it ignores this phase because the active dialog is
    // not a `QFileDialog`.
    connect(poll, &QTimer::timeout, [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll->stop();
      // Title, text and icon are copied before OK is pressed, as the box may be gone once the
      // click returns.
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll->start();
    clickButton(f.window, qs::TBItem4);
    QCOMPARE(caption, QStringLiteral("Information"));
    QCOMPARE(icon, QMessageBox::Information);
    // The scripted tests see two carriage returns at this place; in the real box they have become
    // two line feeds.
    QCOMPARE(text, QStringLiteral("You have 1 module(s) which need patched.\n\nClick the "
                                  "\"Patch Modules\" button if you want to patch these "
                                  "modules."));
    QCOMPARE(buttonStates(f.window), std::vector<bool>(5, true));
  }

  // Each command has its key, which runs it as its button does (and not while the button
  // is disabled); the focus is on the list in sight at start and after each box, and a
  // disabled button has no tooltip.
  void keysRunTheCommandsAndTheFocusStaysOnTheList() {
    WindowFixture f;
    const std::string a = f.folder.write("a.esp", pluginOf({tableBook("bk_a", false)}));
    std::filesystem::create_directories(f.folder.path() / "data");
    const std::string listed = f.folder.write("data/b.esp", pluginOf({tableBook("bk_b", false)}));
    std::filesystem::create_directories(f.folder.path() / "home/.config/openmw");
    f.folder.write("home/.config/openmw/openmw.cfg",
                   "data=\"" + f.folder.file("data") + "\"\ncontent=b.esp\n");
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.window.displayList()));
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };

    press(Qt::Key_F5);  // Scan Modules, disabled with nothing to scan
    QCOMPARE(f.toolkit.shown.size(), size_t{0});
    QCOMPARE(f.window.button(qs::TBItem4)->toolTip(), QString());
    press(Qt::Key_L, Qt::ControlModifier);  // Open Active Plugins: the open engine's list
    QCOMPARE(treeTexts(f.window.tree()),
             QStringList({"TES Modules", "Plugins", q(listed), "Saves"}));
    f.toolkit.folderAnswers.push_back(std::nullopt);
    press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);  // Open Folder, cancelled
    QVERIFY(f.toolkit.folderAnswers.empty());
    f.toolkit.openAnswers.push_back(std::vector<std::string>{a});
    press(Qt::Key_O, Qt::ControlModifier);  // Open File(s)
    QCOMPARE(treeTexts(f.window.tree()),
             QStringList({"TES Modules", "Plugins", q(listed), q(a), "Saves"}));
    QCOMPARE(f.window.button(qs::TBItem4)->toolTip(), QStringLiteral("Scan Modules"));
    press(Qt::Key_F5);  // Scan Modules
    QCOMPARE(f.toolkit.shown.size(), size_t{1});
    QVERIFY(f.toolkit.shown.back().text.starts_with("You have 2 module(s)"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.window.patchList()));
    press(Qt::Key_P, Qt::ControlModifier);  // Patch Modules
    QVERIFY(std::filesystem::exists(a + ".bak"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.window.patchList()));
    QCOMPARE(f.toolkit.surprises, 0);
    // The captions and tooltips keep their texts.
    QCOMPARE(f.window.button(qs::TBItem1)->text(), QStringLiteral("Open File(s)"));
    QCOMPARE(f.window.button(qs::TBItem1)->toolTip(), QStringLiteral("Open File(s)"));
  }
};

QS_UI_TEST_MAIN(WindowRunTest)
#include "window_run_test.moc"
