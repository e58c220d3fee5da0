// The tree's popup as a hand meets it on a desktop: a real X server and window manager,
// the pointer and keys driven by xdotool. Run by on_display.sh; the offscreen platform
// cannot show when the popup opens.

#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include "support/qt_test_main.h"
#include "support/window_fixture.h"

using qs::test::WindowFixture;

namespace {

// Runs xdotool with `args` and lets the window take the events while it runs.
bool xdotool(const QStringList& args) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"), args);
  if (!tool.waitForStarted(5000)) return false;
  QElapsedTimer waited;
  waited.start();
  while (tool.state() != QProcess::NotRunning && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

QStringList at(QPoint point) {
  return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}

QMenu* shownPopup() {
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

class DesktopPopupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void rightClickThatMovesOpensThePopupAndOnlyAClickChooses() {
    WindowFixture f;
    const std::string path = f.folder.write("moved.esp", "");
    f.window.start();
    qs::TreeNode* node = f.form.TreeView1.add(f.form.PluginsNode, path);
    f.form.TreeView1.expand(f.form.PluginsNode);
    f.window.refresh();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // A popup left open by a fault must not hold the test until its timeout.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] {
      if (QMenu* menu = shownPopup()) menu->close();
    });
    guard.start(30000);

    qs::ui::ModuleTreeView* tree = f.window.tree();
    QWidget* viewport = tree->viewport();
    const QPoint row = viewport->mapToGlobal(tree->visualItemRect(tree->itemOf(node)).center());
    // A hand's move of 10 pixels, as the several motions it gives.
    QStringList gesture = at(row);
    gesture << "sleep"
            << "0.2"
            << "mousedown"
            << "3"
            << "sleep"
            << "0.2";
    for (int x = 1; x <= 10; ++x)
      gesture << at(row + QPoint(x, 0)) << "sleep"
              << "0.02";
    gesture << "sleep"
            << "0.2"
            << "mouseup"
            << "3";
    QVERIFY(xdotool(gesture));
    QTest::qWait(300);
    QCOMPARE(f.form.TreeView1.indexOf(node), 2);
    QCOMPARE(f.form.TreeView1.selected(), node);
    QTRY_VERIFY(shownPopup() == tree->popupMenu());

    QMenu* menu = tree->popupMenu();
    QAction* remove = menu->findChild<QAction*>(QStringLiteral("Removefromlist1"));
    QVERIFY(remove);
    QVERIFY(xdotool(at(menu->mapToGlobal(menu->actionGeometry(remove).center())) << "sleep"
                                                                                 << "0.2"
                                                                                 << "click"
                                                                                 << "1"));
    QTRY_COMPARE(f.form.TreeView1.count(), 3);
    QTRY_VERIFY(!shownPopup());

    // The Menu key and Shift+F10 open it as well.
    for (const char* key : {"Menu", "shift+F10"}) {
      tree->activateWindow();
      tree->setFocus();
      QTRY_VERIFY(tree->hasFocus());
      QVERIFY(xdotool({QStringLiteral("key"), QLatin1String(key)}));
      QTRY_VERIFY2(shownPopup() == tree->popupMenu(), key);
      QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
      QTRY_VERIFY(!shownPopup());
      QCOMPARE(f.form.TreeView1.count(), 3);
    }
  }
};

QS_UI_TEST_MAIN(DesktopPopupTest)
#include "desktop_popup_test.moc"
