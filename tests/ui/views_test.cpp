// The views over the form's models: the list model under large refills, the status bar's
// progress and text panels, the tree kept in step with its model, and the two places that
// catch a failure escaping a handler.

#include <QHeaderView>
#include <QHelpEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>
#include <stdexcept>

#include "support/qt_test_main.h"
#include "support/window_fixture.h"
#include "ui/application.h"
#include "ui/event_boundary.h"
#include "ui/path_delegate.h"
#include "ui/qt_text.h"
#include "ui/report_list_model.h"
#include "ui/status_bar_view.h"

using qs::test::ShownBox;
using qs::test::WindowFixture;

namespace {

// Throws for the User event alone; other events take QObject's normal path, so the object can be
// built and destroyed as usual.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("disk on fire");
    return QObject::event(event);
  }
};

// The iterator walks parents before their children and enters folded groups too, so the result
// lists the whole tree from top to bottom, whether in sight or not.
QStringList itemTexts(QTreeWidget* tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
  return texts;
}

// The tooltip that a hover over `at` in `view` gives, empty when none.
QString tooltipAt(QAbstractItemView* view, QPoint at) {
  // A tooltip does not vanish at once. Without the wait, one left from an earlier hover would pass
  // for the answer to this one; "<stuck>" equals neither a path nor the empty text, so the
  // caller's comparison fails.
  QToolTip::hideText();
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) return QStringLiteral("<stuck>");
  // Item views handle tooltips on their viewport, so `at` is in viewport coordinates and the event
  // goes there, not to the view itself.
  QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(view->viewport(), &hover);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
 public:
  // The counter is the caller's and must outlive this filter.
  explicit PaintCounter(int* paints) : paints_(paints) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++*paints_;
    // False lets the event go on to the widget, which still paints itself.
    return false;
  }

 private:
  int* paints_;
};

// Far wider than the cells under test, so that a path below it has to be cut.
const QString kLongFolder = QStringLiteral(
    "/home/player/.local/share/wineprefixes/morrowind/drive_c/Program Files (x86)/"
    "Bethesda Softworks/Morrowind/Data Files");

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  // The list is filled from "book 99999" down to "book 0", the reverse of the order it is to be
  // shown in, and twice over, so that the second round replaces rows that are already on view.
  void listModelTakesARefillOf100000RowsInOneStep() {
    qs::ReportList list({"Name", "Model", "Script"}, true);
    qs::ui::ReportListModel model(list, [](std::string_view bytes) {
      return qs::ui::fromModuleBytes(bytes, qs::kDefaultCodePage);
    });
    // Rows, never a reset: a reset takes the header down and up again.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::vector<std::string> names;
    for (int round = 0; round < 2; ++round) {
      list.clear();
      names.clear();
      for (int i = 0; i < 100000; ++i) names.push_back("book " + std::to_string(99999 - i));
      for (const std::string& name : names) list.addRow({list.own(name), "m", ""});
      // The model answers for what it last showed, not for the list: in the second round it still
      // says 100000 although the list has been cleared and filled again.
      QCOMPARE(model.rowCount(), round == 0 ? 0 : 100000);  // nothing until refreshed
      QVERIFY(model.refresh());
      // refresh tells whether it had anything to do, so a second call on an unchanged list gives
      // false.
      QVERIFY(!model.refresh());
    }
    QCOMPARE(resets.count(), 0);
    // The first round inserts once; the second removes the old rows once and inserts the new ones
    // once. That makes two insertions and one removal, each signal covering the whole block.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.rowCount(), 100000);
    // The list's own order, as the view shows it.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("book 0"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("book 1"));
    // The order is that of text, not of numbers, so "book 10" comes before "book 2".
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("book 10"));
    // Emptied by a handler inside a pump, before the next refresh: the view asks for rows
    // that are gone and gets nothing.
    list.clear();
    QCOMPARE(model.rowCount(), 100000);
    // The index is still within the row count the model gives, so the data call itself has to
    // notice that the list behind it is empty.
    QVERIFY(!model.index(99999, 2).data().isValid());
  }

  // `shown` rows are on view when the list is refilled with `now` rows; `emptied` says whether a
  // refresh out of turn takes the old rows away. Only a list that got shorter does so: 3 to 1
  // empties the view, 3 to 3 and 3 to 5 leave it.
  void liveRefreshOutOfTurnShowsNoneOfAListThatLostRows_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("now");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("emptied") << 3 << 0 << true;
    QTest::newRow("refilled with fewer") << 3 << 1 << true;
    QTest::newRow("refilled with as many") << 3 << 3 << false;
    QTest::newRow("grown") << 3 << 5 << false;
  }
  void liveRefreshOutOfTurnShowsNoneOfAListThatLostRows() {
    QFETCH(int, shown);
    QFETCH(int, now);
    QFETCH(bool, emptied);
    qs::ReportList list({"Name"}, true);
    qs::ui::ReportListModel model(list, [](std::string_view bytes) {
      return qs::ui::fromModuleBytes(bytes, qs::kDefaultCodePage);
    });
    for (int i = 0; i < shown; ++i) list.addRow({list.own("old " + std::to_string(i))});
    QVERIFY(model.refresh());
    list.clear();
    // Added in falling order, for example "new 3", "new 2", "new 1", so that the rows need
    // sorting.
    for (int i = 0; i < now; ++i) list.addRow({list.own("new " + std::to_string(now - i))});
    // The last argument says whether it is this list's turn. With 3 rows shown and 1 now, the call
    // gives true and the view drops to 0 rows, not 1: the new row is not shown yet.
    QCOMPARE(model.refresh(qs::Refresh::Live, false), emptied);
    QCOMPARE(model.rowCount(), emptied ? 0 : shown);
    QVERIFY(!model.refresh(qs::Refresh::Live, false));  // still not its turn
    // Every new row still counts as out of order, so neither refresh above has spent time on
    // sorting.
    QCOMPARE(list.rowsOutOfOrder(), size_t(now));       // the new rows wait for the turn
    // In its turn the refresh shows the new rows whatever the state before, be it an emptied view
    // or one still holding the old count.
    QVERIFY(model.refresh(qs::Refresh::Live, true));
    QCOMPARE(model.rowCount(), now);
  }

  void cellsShowTheirBytes_data() {
    // A module's cells in the code page named (an empty one: a path in the system's own).
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("shown");
    // Byte 0x80 stands in this row and the next: it is the euro sign in code page 1252 and U+0402
    // in 1251, so a mix-up of the two pages shows.
    QTest::newRow("western") << QByteArray("Ald\xe9 \x80 \x93q\x94") << "win1252"
                             << QString::fromUtf8("Ald\u00e9 \u20ac \u201cq\u201d");
    QTest::newRow("russian") << QByteArray("\xca\xed\xe8\xe3\xe0 \xb8 \x80") << "win1251"
                             << QString::fromUtf8("\u041a\u043d\u0438\u0433\u0430 \u0451 \u0402");
    // The "d" is written as \x64 because a plain d after \xf3 would be read as another hex digit
    // of that escape.
    QTest::newRow("polish") << QByteArray("\xa3\xf3\x64\x9f \xb9") << "win1250"
                            << QString::fromUtf8("\u0141\u00f3d\u017a \u0105");
    // The length is given because the constructor would otherwise stop at the zero. The 10 bytes
    // are "Notes", the zero and "junk"; the cell must show the first five only.
    QTest::newRow("ends at zero") << QByteArray("Notes\0junk", 10) << "win1251"
                                  << "Notes";
    QTest::newRow("path in the system's own")
        << QByteArray("/m/\xc3\xa9.esp") << "" << QString::fromUtf8("/m/\u00e9.esp");
  }
  void cellsShowTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codePage);
    QFETCH(QString, shown);
    // Built with its size, so that a zero inside the bytes reaches the conversion instead of
    // ending the view early.
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (codePage.isEmpty()) {
      QCOMPARE(qs::ui::fromSystemBytes(view), shown);
      return;
    }
    const std::optional<qs::CodePage> page = qs::codePageNamed(codePage.toStdString());
    QVERIFY(page);
    QCOMPARE(qs::ui::fromModuleBytes(view, *page), shown);
  }

  void progressPanelFollowsTheModelAndIsNeverBusy_data() {
    QTest::addColumn<QList<qint64>>("steps");  // max, position, max, position, ...
    QTest::addColumn<double>("fraction");      // of the bar filled
    QTest::newRow("position set") << QList<qint64>{200, 50} << 0.25;
    // Position 201 lies above the maximum of 200 and is ignored, so the bar stays at 50 of 200, or
    // 0.25.
    QTest::newRow("above the maximum leaves it") << QList<qint64>{200, 50, 200, 201} << 0.25;
    // The new maximum of 100 pulls the position down from 150 to 100, and the -1 that follows is
    // ignored, which leaves the bar full.
    QTest::newRow("lower maximum pulls it down") << QList<qint64>{200, 150, 100, -1} << 1.0;
    QTest::newRow("empty module") << QList<qint64>{0, 0} << 0.0;
    // 6 << 30 is 6442450944, more than the int that QProgressBar counts in can hold, so the view
    // has to scale it; half of it must still show as half.
    QTest::newRow("beyond int") << QList<qint64>{qint64(6) << 30, qint64(3) << 30} << 0.5;
  }
  void progressPanelFollowsTheModelAndIsNeverBusy() {
    QFETCH(QList<qint64>, steps);
    QFETCH(double, fraction);
    qs::StatusBar model;
    qs::ui::StatusBarView view(model);
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
      model.setProgressMax(steps[i]);
      model.setProgressPosition(steps[i + 1]);
      // Refreshed after every pair, so the view also passes through the states in between.
      view.refresh();
    }
    const QProgressBar* bar = view.progressPanel();
    QVERIFY2(bar->maximum() > bar->minimum(), "a range of 0..0 is Qt's busy indicator");
    // Measured against the bar's own range, so the test holds for any scale the view picks; the
    // small tolerance takes up the rounding of that scale.
    const double filled = double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
    QVERIFY2(qAbs(filled - fraction) < 1e-6, qPrintable(QString::number(filled)));
  }

  void textPanelCentresAndCutsWithAnEllipsis() {
    qs::StatusBar model;
    qs::ui::StatusBarView view(model);
    view.resize(546, 19);
    view.show();  // a hidden widget is laid out when first shown
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    model.setText("Scanning Short.esp");
    view.refresh();
    // A text that fits is shown unchanged, without an ellipsis.
    QCOMPARE(view.textPanel()->shownText(), QStringLiteral("Scanning Short.esp"));
    model.setText("Scanning " + std::string(200, 'x') + ".esp");
    view.refresh();
    const QString shown = view.textPanel()->shownText();
    QVERIFY(shown.startsWith(QStringLiteral("Scanning x")));
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // Measured in the panel's own font, because the number of letters that fit depends on it.
    QVERIFY(view.textPanel()->fontMetrics().horizontalAdvance(shown) <=
            view.textPanel()->contentsRect().width());
    // The panel ends at the window's edge, so the ellipsis is in sight.
    QVERIFY(view.textPanel()->geometry().right() <= view.width() - 1);
  }

  // Widths are in pixels. Only the end of a cut path is given, since how much of the front
  // survives depends on the font.
  void elidedPathKeepsTheFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shownEnd");  // empty: shown whole
    QTest::newRow("fits") << "/m/a.esp" << 200 << "";
    QTest::newRow("long folders") << kLongFolder + "/Balmora Library.esp" << 250
                                  << "/Balmora Library.esp";
    QTest::newRow("Windows separators")
        << "C:\\Program Files (x86)\\Bethesda Softworks\\Morrowind\\Data Files\\x.esp" << 120
        << "\\x.esp";
    // When not even the name fits, its front is cut as well and the ending stays, so the kind of
    // file can still be read.
    QTest::newRow("name alone too long")
        << "/m/" + QString(60, QLatin1Char('n')) + ".esp" << 100 << "nn.esp";
    QTest::newRow("no separator") << QString(60, QLatin1Char('n')) + ".esp" << 100 << "nn.esp";
  }
  void elidedPathKeepsTheFileName() {
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(QString, shownEnd);
    const QFontMetrics metrics(QApplication::font());
    const QString shown = qs::ui::elidePath(path, metrics, width);
    // Holds for whole and cut paths alike; the ellipsis counts towards the width.
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    if (shownEnd.isEmpty()) {
      QCOMPARE(shown, path);
      return;
    }
    QVERIFY2(shown.endsWith(shownEnd), qPrintable(shown));
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
  }

  // The tree and the patch list show a long path's file name, the whole path as tooltip,
  // and keep the whole path as the item's text; "Needs Patched" stays in sight.
  void longPathsShowTheirFileName() {
    WindowFixture f;
    qs::TForm1& form = f.form;
    form.buildFixedNodes();
    const std::string longPath =
        (kLongFolder + QStringLiteral("/Balmora Library.esp")).toStdString();
    qs::TreeNode* node = form.TreeView1.add(form.PluginsNode, longPath);
    form.TreeView1.add(form.PluginsNode, "/m/a.esp");
    form.TreeView1.expand(form.PluginsNode);
    form.lvpatch.addRow({longPath, "Yes"});
    // With the row above these make 41, more than the list can show at once, which brings up the
    // vertical scroll bar needed below.
    for (int i = 0; i < 40; ++i) {
      form.lvpatch.addRow({form.lvpatch.own("/m/" + std::to_string(i) + ".esp"), "No"});
    }
    form.lvpatch.setVisible(true);
    form.lvdisplay.setVisible(false);
    f.window.refresh();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    qs::ui::ModuleTreeView* tree = f.window.tree();
    const QString whole = QString::fromStdString(longPath);
    QTreeWidgetItem* item = tree->itemOf(node);
    QCOMPARE(item->text(0), whole);
    QCOMPARE(tooltipAt(tree, tree->visualItemRect(item).center()), whole);
    // Counted from the root at 0, node 3 is "/m/a.esp", after the root, Plugins and the long path.
    // It fits its cell, so there is no tooltip.
    QCOMPARE(tooltipAt(tree, tree->visualItemRect(tree->itemOf(form.TreeView1.nodeAt(3))).center()),
             QString());
    auto* delegate = dynamic_cast<qs::ui::PathDelegate*>(tree->itemDelegate());
    QVERIFY(delegate);
    // Made by hand as the view would make it; the cell's width and the icon's size decide the room
    // left for the text.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.rect = tree->visualItemRect(item);
    option.decorationSize = tree->iconSize();
    const QString shown = delegate->shownText(option, tree->indexFromItem(item));
    QVERIFY2(shown.endsWith(QStringLiteral("/Balmora Library.esp")) && shown != whole,
             qPrintable(shown));
    // The cuts are kept by the room they were made for: a wider cell shows the whole path,
    // and the narrow one its cut again.
    QStyleOptionViewItem wide(option);
    wide.rect.setWidth(4000);
    QCOMPARE(delegate->shownText(wide, tree->indexFromItem(item)), whole);
    // Asked again after the wide cell, so a cut remembered by path alone, without its width, would
    // fail here.
    QCOMPARE(delegate->shownText(option, tree->indexFromItem(item)), shown);

    QTreeView* list = f.window.patchList();
    QVERIFY(list->verticalScrollBar()->isVisible());
    // As wide as some styles draw it, so that the two columns no longer fit beside it.
    list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 40px; }"));
    // 442 and 87 are the widths of the two columns, 529 together. The style sheet takes effect
    // through the layout, so the narrower viewport is waited for.
    QTRY_VERIFY(list->viewport()->width() < 442 + 87);
    const QModelIndex first = list->model()->index(0, 0);
    QCOMPARE(first.data().toString(), whole);
    QCOMPARE(tooltipAt(list, list->visualRect(first).center()), whole);
    QCOMPARE(tooltipAt(list, list->visualRect(list->model()->index(1, 0)).center()), QString());
    QHeaderView* header = list->header();
    // The right edge of the second column must lie within the viewport. As it keeps its 87 pixels,
    // the path column has to give way: a viewport of 500 leaves it 413 at most.
    QVERIFY(header->sectionViewportPosition(1) + header->sectionSize(1) <=
            list->viewport()->width());
    QCOMPARE(header->sectionSize(1), 87);
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    // Leaves no tooltip standing for the tests that follow.
    QToolTip::hideText();
  }

  // The progress panel is a panel of the status bar, not a white text field.
  void progressPanelIsDrawnInTheButtonFace() {
    qs::StatusBar model;
    qs::ui::StatusBarView view(model);
    view.resize(546, 19);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QProgressBar* bar = view.progressPanel();
    const QImage picture = bar->grab().toImage();
    // The middle pixel lies well away from the panel's frame, so it shows the face itself.
    QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2),
             bar->palette().color(QPalette::Button));
    // Were the palette's button colour white, the comparison above would also pass for a white
    // text field.
    QVERIFY(bar->palette().color(QPalette::Button) != QColor(Qt::white));
  }

  // A move of the bar is painted with the rest of the window when events next run, never
  // at once inside the refresh, where it would paint all that waits to be painted as well.
  void progressPanelMovesAtTheNextPaintOnly() {
    qs::StatusBar model;
    qs::ui::StatusBarView view(model);
    view.resize(546, 19);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QProgressBar* bar = view.progressPanel();
    int paints = 0;
    PaintCounter counter(&paints);
    bar->installEventFilter(&counter);
    for (const qint64 position : {0, 500, 1000}) {
      model.setProgressMax(1000);
      model.setProgressPosition(position);
      // Set to zero right before the refresh, so that only a paint made inside the refresh can be
      // counted by the next check.
      paints = 0;
      view.refresh();
      QCOMPARE(paints, 0);
      // The wait runs the event loop, where the delayed paint arrives. It also clears that paint
      // away before the next position is tried.
      QTRY_VERIFY(paints > 0);
    }
    QCOMPARE(bar->value(), bar->maximum());
  }

  void treeFollowsItsModelAndKeepsItemsOfNodesThatStay() {
    WindowFixture f;
    qs::TForm1& form = f.form;
    form.buildFixedNodes();
    qs::TreeNode* a = form.TreeView1.add(form.PluginsNode, "/m/a.esp");
    qs::TreeNode* b = form.TreeView1.add(form.PluginsNode, "/m/b.esp");
    qs::TreeNode* c = form.TreeView1.add(form.PluginsNode, "/m/c.esp");
    qs::TreeNode* s = form.TreeView1.add(form.SavesNode, "/m/s.ess");
    form.TreeView1.expand(form.PluginsNode);
    f.window.refresh();
    qs::ui::ModuleTreeView* tree = f.window.tree();
    QCOMPARE(itemTexts(tree), QStringList({"TES Modules", "Plugins", "/m/a.esp", "/m/b.esp",
                                           "/m/c.esp", "Saves", "/m/s.ess"}));
    QVERIFY(tree->itemOf(form.RootNode)->isExpanded());
    QVERIFY(tree->itemOf(form.PluginsNode)->isExpanded());
    // Saves has a child but was never expanded in the model, so it must come up folded.
    QVERIFY(!tree->itemOf(form.SavesNode)->isExpanded());
    // The item pointers are kept to compare identity later: a refresh that rebuilt the tree would
    // show the same texts with other items.
    QTreeWidgetItem* itemC = tree->itemOf(c);
    QTreeWidgetItem* itemS = tree->itemOf(s);
    // Folded in the widget only, while the model was told to expand this node earlier. The next
    // refresh must not open it again.
    tree->itemOf(form.PluginsNode)->setExpanded(false);  // folded by hand

    // Both nodes before c go and d joins at the end, so c moves from the third place in its group
    // to the first and must still keep its item.
    form.TreeView1.remove(b);
    form.TreeView1.remove(a);
    qs::TreeNode* d = form.TreeView1.add(form.PluginsNode, "/m/d.esp");
    form.TreeView1.select(d);
    f.window.refresh();
    QCOMPARE(itemTexts(tree),
             QStringList({"TES Modules", "Plugins", "/m/c.esp", "/m/d.esp", "Saves", "/m/s.ess"}));
    QCOMPARE(tree->itemOf(c), itemC);
    QCOMPARE(tree->itemOf(s), itemS);
    QVERIFY(!tree->itemOf(form.PluginsNode)->isExpanded());
    // The selection made in the model reaches the widget even though d's group is folded.
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->itemOf(d)});

    // The user's choice goes to the model; a node that goes takes the selection with it.
    tree->setCurrentItem(itemS);
    QCOMPARE(form.TreeView1.selected(), s);
    form.TreeView1.remove(s);
    f.window.refresh();
    QVERIFY(tree->selectedItems().isEmpty());
    QCOMPARE(form.TreeView1.selected(), nullptr);
  }

  void treeTakesThousandsOfModulesInOneStep() {
    // One item at a time into an open group costs the view a layout each.
    WindowFixture f;
    qs::TForm1& form = f.form;
    form.buildFixedNodes();
    form.TreeView1.expand(form.PluginsNode);
    // Brings the fixed nodes into the view before the spies are set, so they count the modules
    // alone.
    f.window.refresh();
    QAbstractItemModel* model = f.window.tree()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    std::vector<qs::TreeNode*> nodes;
    for (int i = 0; i < 5000; ++i) {
      nodes.push_back(form.TreeView1.add(form.PluginsNode, "/m/" + std::to_string(i) + ".esp"));
    }
    f.window.refresh();
    // One signal for all 5000 rows. No dataChanged beside it means the items had their texts
    // before they joined the tree.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(changed.count(), 0);
    // Takes out every second node, 0, 2, 4 and so on, which leaves 2500 and makes "/m/1.esp" the
    // first.
    for (size_t i = 0; i < nodes.size(); i += 2) form.TreeView1.remove(nodes[i]);
    inserted.clear();
    f.window.refresh();
    // A removal signal covers one unbroken range, yet the lost rows are scattered. One removal
    // with one insertion therefore means the group's rows are taken out and the remaining ones put
    // back as a block, instead of 2500 single steps.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(f.window.tree()->itemOf(form.PluginsNode)->childCount(), 2500);
    QCOMPARE(f.window.tree()->itemOf(form.PluginsNode)->child(0)->text(0),
             QStringLiteral("/m/1.esp"));
    f.window.refresh();  // nothing changed: nothing said
    QCOMPARE(changed.count(), 0);
  }

  void boundaryShowsAnEscapingFailureAndRefreshes() {
    qs::test::ScriptedQtToolkit toolkit;
    int refreshes = 0;
    qs::ui::EventBoundary boundary(toolkit, [&] { ++refreshes; });
    boundary.run([] { throw std::runtime_error("cannot read x.esp"); });
    // A thrown value that is no std::exception carries no text, so the fixed message for unknown
    // failures is expected.
    boundary.run([] { throw 42; });
    boundary.run([] {});
    QCOMPARE(toolkit.shown,
             (std::vector<ShownBox>{{ShownBox::Error, "cannot read x.esp"},
                                    {ShownBox::Error, std::string(qs::ui::kUnknownFailure)}}));
    // Three runs, of which two fail, and each must refresh. It is a lower bound, so further
    // refreshes do no harm.
    QVERIFY(refreshes >= 3);
  }

  void applicationReportsAFailureThatEscapesAnEventAfterTheEvent() {
    // The cast holds because QS_UI_TEST_MAIN builds a qs::ui::Application as the program's
    // application object.
    auto* application = static_cast<qs::ui::Application*>(QCoreApplication::instance());
    std::vector<std::string> reported;
    application->setFailureReport([&](const std::string& text) { reported.push_back(text); });
    ThrowingObject object;
    QEvent event(QEvent::User);
    // The application delivers the event, so the exception from the object's event() stops there
    // and sendEvent returns as usual.
    QCoreApplication::sendEvent(&object, &event);
    QVERIFY(reported.empty());  // not inside the event
    // The report comes once the event loop runs again, which the waiting comparison makes it do.
    QTRY_COMPARE(reported, std::vector<std::string>{"disk on fire"});
    // The report callback refers to the local vector, so it is taken off before that vector goes.
    application->setFailureReport({});
  }
};

QS_UI_TEST_MAIN(ViewsTest)
#include "views_test.moc"
