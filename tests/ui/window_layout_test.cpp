// The window as the form lays it out: places, sizes, captions, pictures and settings of
// every control, and the behaviour of the controls that the logic does not see (tooltips,
// Tab order, header clicks).

#include <QHeaderView>
#include <QHelpEvent>
#include <QProgressBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "support/qt_test_main.h"
#include "support/window_fixture.h"
#include "ui/pictures.h"

using qs::test::WindowFixture;

namespace {

// Checks the main window by building it anew for each test and each data row, putting it on screen
// and reading geometry, settings and pictures back from the live widgets. Most tests wait for the
// window to be exposed before they measure, since visibility and screen positions count only then.
// The tests that switch lists or fill rows change the form's controls first and call refresh() to
// carry that state into the widgets. The two helpers turn icons and list headers into plain values
// that QCOMPARE and != can handle.
QImage pictureOf(const QIcon& icon, QIcon::Mode mode) {
  // QImage's comparison also takes the pixel format into account, so both sides are brought to one
  // format; the ratio of 1.0 asks for 16 real pixels whatever the screen's scaling.
  return icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Joins caption and width into one string per column, such as "Name 177", so a single comparison
// covers the order, texts and sizes of the header.
QStringList columnsOf(QTreeView* list) {
  QStringList columns;
  for (int c = 0; c < list->model()->columnCount(); ++c) {
    columns << QStringLiteral("%1 %2")
                   .arg(list->model()->headerData(c, Qt::Horizontal).toString())
                   .arg(list->header()->sectionSize(c));
  }
  return columns;
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name without that ending, and must keep that pairing when renamed.
class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // Each control's place in its parent, as the form lays it out, and whether it shows.
  void placesEachControl_data() {
    // QFETCH finds these columns by name and type, so both must stay in step with the test below.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("shown");
    const auto row = [](const char* name, QRect place, bool shown) {
      QTest::newRow(name) << QString::fromLatin1(name) << place << shown;
    };
    // The places stack down the window: the dock ends at 26, the tree runs from 29 to 246, the
    // lists from 247 to 464, and the status bar's 19 pixels end at 483, the window's height. Both
    // lists take the same rectangle, so only one may show at a time.
    row("TBDock1", QRect(0, 0, 546, 26), true);
    row("TreeView1", QRect(0, 29, 546, 217), true);
    row("lvdisplay", QRect(0, 247, 546, 217), true);
    row("lvpatch", QRect(0, 247, 546, 217), false);
    row("mxStatusBar1", QRect(0, 464, 546, 19), true);
    // Places are relative to the parent, hence 0, 0 here; the width of 350 is also where the text
    // panel starts in windowSettings.
    row("ProgressPanel", QRect(0, 0, 350, 19), true);
  }
  void placesEachControl() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(bool, shown);
    WindowFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto* control = f.window.findChild<QWidget*>(name);
    // QVERIFY leaves the function on failure, so a renamed control ends the row here, before the
    // pointer is used.
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->isVisible(), shown);
  }

  void windowSettings() {
    WindowFixture f;
    qs::ui::MainWindow& w = f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.windowTitle(), QStringLiteral("Quillspin Patcher"));
    QCOMPARE(w.size(), QSize(546, 483));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.toolbar()->pos(), QPoint(0, 0));
    QCOMPARE(w.toolbar()->windowTitle(), QStringLiteral("TBToolbar1"));
    QCOMPARE(w.statusBar()->textPanel()->x(), 350);

    QCOMPARE(w.font().pixelSize(), 11);
    const QList<QSize> iconSizes = w.windowIcon().availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
      QVERIFY2(iconSizes.contains(size), qPrintable(QString::number(size.width())));
    }
    // The keyboard starts on the list in sight.
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.displayList()));
  }

  // Five buttons in order, equally wide, each with its picture and caption, all inside the
  // dock; a line between the third and the fourth, blank gaps elsewhere.
  void toolbarButtons() {
    WindowFixture f;
    qs::ui::MainWindow& w = f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList captions = {"Open File(s)", "Open Folder", "Open Active Plugins",
                                  "Scan Modules", "Patch Modules "};
    // The right edge of the previous button in window coordinates; a button that starts left of it
    // overlaps its neighbour or is out of order.
    int right = 0;
    for (int b = 0; b < qs::kButtonCount; ++b) {
      QToolButton* button = w.button(static_cast<qs::Button>(b));
      QCOMPARE(button->text(), captions[b]);
      QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
      QCOMPARE(button->width(), w.button(qs::TBItem1)->width());
      QCOMPARE(button->iconSize(), QSize(16, 16));
      QVERIFY(button->mapTo(&w, QPoint(0, 0)).x() >= right);
      right = button->mapTo(&w, QPoint(button->width(), 0)).x();
      // Its caption must be drawn whole: the button holds the text beside the picture.
      QVERIFY2(
          button->fontMetrics().horizontalAdvance(button->text()) + 16 + 4 + 2 <= button->width(),
          qPrintable(captions[b]));
      const QIcon icon = button->icon();
      // A null picture would differ from a real one and satisfy the comparisons below, so it is
      // ruled out first.
      QVERIFY(!pictureOf(icon, QIcon::Normal).isNull());
      QVERIFY(pictureOf(icon, QIcon::Normal) != pictureOf(icon, QIcon::Disabled));
      QVERIFY(pictureOf(icon, QIcon::Normal) != pictureOf(icon, QIcon::Active));
    }
    QVERIFY(right <= 546);
    const int lineX = w.toolbar()->findChild<QWidget*>("TBSeparatorItem1")->x();
    QVERIFY(lineX > w.button(qs::TBItem3)->x() && lineX < w.button(qs::TBItem4)->x());
    for (const char* blank : {"TBSeparatorItem2", "TBSeparatorItem3", "TBSeparatorItem4"}) {
      QVERIFY(w.toolbar()->findChild<QWidget*>(blank));
    }
  }

  void treeListsAndProgressSettings() {
    WindowFixture f;
    qs::ui::MainWindow& w = f.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The tree: 19 pixels of indentation, one node at a time, nothing edited in place.
    QCOMPARE(w.tree()->indentation(), 19);
    QCOMPARE(w.tree()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(w.tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(w.tree()->iconSize(), QSize(16, 16));

    // The lists: report style with the captions and widths of the form, whole rows, many rows.
    QCOMPARE(columnsOf(w.displayList()), QStringList({"Name 177", "Model 176", "Script 176"}));
    QCOMPARE(columnsOf(w.patchList()), QStringList({"Plugin/Save 442", "Needs Patched 87"}));
    for (QTreeView* list : {w.displayList(), w.patchList()}) {
      QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
      QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
      QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
      QVERIFY(!list->rootIsDecorated());
    }

    QProgressBar* progress = w.statusBar()->progressPanel();
    QVERIFY(!progress->isTextVisible());
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(w.statusBar()->textPanel()->text(), QString());
  }

  void opensCentred() {
    WindowFixture f;
    // Centring is expected of start(), so show() would not do here.
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QRect screen = f.window.screen()->availableGeometry();
    // QRect centres are whole numbers: a span from 0 to 545 has its centre at 272, not 272.5. One
    // pixel of slack absorbs that rounding.
    QVERIFY(qAbs(f.window.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(f.window.frameGeometry().center().y() - screen.center().y()) <= 1);
  }

  void tooltipsShowCaptionsButOnOpenActivePlugins_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("tip");
    QTest::newRow("Open File(s)") << int(qs::TBItem1) << "Open File(s)";
    QTest::newRow("Open Folder") << int(qs::TBItem2) << "Open Folder";
    // An empty tip stands for no tooltip at all, which the test checks through isVisible().
    QTest::newRow("Open Active Plugins") << int(qs::TBItem3) << "";
    QTest::newRow("Scan Modules") << int(qs::TBItem4) << "Scan Modules";
    QTest::newRow("Patch Modules ") << int(qs::TBItem5) << "Patch Modules ";
  }
  void tooltipsShowCaptionsButOnOpenActivePlugins() {
    QFETCH(int, button);
    QFETCH(QString, tip);
    WindowFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The tooltip is shared by the whole application and may hide with a delay, so one left from
    // an earlier row must be gone before the hover.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QToolButton* target = f.window.button(static_cast<qs::Button>(button));
    const QPoint at = target->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, target->mapToGlobal(at));
    // sendEvent delivers at once, without the usual hover delay, so the result can be checked on
    // the next line.
    QCoreApplication::sendEvent(target, &hover);
    QCOMPARE(QToolTip::isVisible(), !tip.isEmpty());
    if (!tip.isEmpty()) QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
  }

  void tabReachesTheShownListButNeverTheTree() {
    WindowFixture f;
    qs::ui::MainWindow& w = f.window;
    w.show();
    w.activateWindow();
    // QApplication::focusWidget() is null unless a window of the application is active; being
    // exposed is not enough for the key clicks.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (bool patchShown : {false, true}) {
      f.form.lvdisplay.setVisible(!patchShown);
      f.form.lvpatch.setVisible(patchShown);
      w.refresh();
      QWidget* shownList = patchShown ? w.patchList() : w.displayList();
      w.statusBar()->setFocus();
      QSet<QWidget*> reached;
      // Each Tab goes to the widget that the previous one reached. Six steps bound the walk, so
      // more Tab stops may call for a higher count.
      for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
      }
      QVERIFY(reached.contains(shownList));
      QVERIFY(!reached.contains(w.tree()));
      QVERIFY(!reached.contains(patchShown ? w.displayList() : w.patchList()));
    }
  }

  void headerClickKeepsTheListOrder() {
    WindowFixture f;
    f.form.lvpatch.setVisible(true);
    f.form.lvdisplay.setVisible(false);
    // Added as b, a, c but expected as a, b, c: the list puts its rows in order without any header
    // click.
    f.form.lvpatch.addRow({"/m/b.esp", "Yes"});
    f.form.lvpatch.addRow({"/m/a.esp", "No"});
    f.form.lvpatch.addRow({"/m/c.esp", "Yes"});
    f.window.refresh();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QHeaderView* header = f.window.patchList()->header();
    QAbstractItemModel* model = f.window.patchList()->model();
    auto column = [&](int c) {
      QStringList cells;
      for (int r = 0; r < model->rowCount(); ++r) cells << model->index(r, c).data().toString();
      return cells;
    };
    const QStringList before = column(0);
    QCOMPARE(before, QStringList({"/m/a.esp", "/m/b.esp", "/m/c.esp"}));
    // Sorting by the second column, or ascending by the first, would give this same order. The
    // repeated click on column 0 is the telling one, as a sortable view would then turn to c, b,
    // a.
    for (int section : {1, 0, 0}) {
      // Five pixels past the section's left edge lands inside it: with a first column of 442,
      // section 1 is clicked at x = 447.
      const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
      QCOMPARE(column(0), before);
    }
  }
};

QS_UI_TEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
