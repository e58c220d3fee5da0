// A drop from another program onto the window, as from a file manager: a real X server
// and window manager, the drag made by xdnd_source in its own process (so through XDND)
// and the pointer driven by xdotool. Run by on_display.sh.

#include <QProcess>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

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
  while (tool.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

QStringList moveTo(QPoint point) {
  return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
          QStringLiteral("sleep"), QStringLiteral("0.1")};
}

QStringList treeTexts(QTreeWidget* tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
  return texts;
}

}  // namespace

class DesktopDropTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void filesAndAFolderDraggedFromAnotherProgram() {
    WindowFixture f;
    std::filesystem::create_directories(f.folder.file("mods"));
    f.folder.write("mods/a.esp", "");
    const QString save = QString::fromStdString(f.folder.write("b.ess", ""));
    const QString folder = QString::fromStdString(f.folder.file("mods"));
    f.window.move(420, 120);
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    QProcess source;
    source.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xdnd_source"),
                 {folder, save});
    QVERIFY(source.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(source.canReadLine(), 10000);
    const QList<QByteArray> ready = source.readLine().trimmed().split(' ');
    QCOMPARE(ready.size(), 3);
    QCOMPARE(ready[0], QByteArray("ready"));
    const QPoint from(ready[1].toInt(), ready[2].toInt());
    const QPoint to = f.window.tree()->mapToGlobal(f.window.tree()->rect().center());

    // Pressed on the source, moved in steps to the window's tree, released there.
    QStringList gesture = moveTo(from);
    gesture << "mousedown"
            << "1"
            << "sleep"
            << "0.2";
    for (int step = 1; step <= 8; ++step) gesture << moveTo(from + (to - from) * step / 8);
    gesture << moveTo(to + QPoint(2, 2)) << "sleep"
            << "0.3"
            << "mouseup"
            << "1";
    QVERIFY(xdotool(gesture));

    QTRY_VERIFY_WITH_TIMEOUT(source.canReadLine() || source.state() == QProcess::NotRunning, 10000);
    const QByteArray action = source.readLine().trimmed();
    QVERIFY2(action == "link" || action == "copy", action.constData());
    source.waitForFinished(5000);
    const QStringList texts = treeTexts(f.window.tree());
    QVERIFY2(texts.contains(QString::fromStdString(f.folder.file("mods/a.esp"))),
             qPrintable(texts.join('\n')));
    QVERIFY(texts.contains(save));
    QCOMPARE(texts.size(), 3 + 2);
  }
};

QS_UI_TEST_MAIN(DesktopDropTest)
#include "desktop_drop_test.moc"
