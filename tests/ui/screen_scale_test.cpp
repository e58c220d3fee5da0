// The fixed-size window moved onto a monitor of another scale: a real X server with two
// monitors, A at scale 1 and B at scale 2 (on_display.sh --two-monitors). The window system
// keeps a fixed size in device pixels, so the window must fix it again on B.

#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include "control/form_layout.h"
#include "support/qt_test_main.h"
#include "support/window_fixture.h"

using qs::test::WindowFixture;

namespace {

// The size of the X window, in device pixels, as the window system holds it.
QSize deviceSize(const QWidget& window) {
  QProcess tool;
  tool.start(QStringLiteral("xdotool"),
             {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
              QString::number(window.winId())});
  if (!tool.waitForFinished(5000)) return {};
  QSize size;
  for (const QString& line : QString::fromLatin1(tool.readAllStandardOutput()).split('\n')) {
    if (line.startsWith(QStringLiteral("WIDTH="))) size.setWidth(line.mid(6).toInt());
    if (line.startsWith(QStringLiteral("HEIGHT="))) size.setHeight(line.mid(7).toInt());
  }
  return size;
}

QScreen* screenNamed(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  return nullptr;
}

}  // namespace

class ScreenScaleTest : public QObject {
  Q_OBJECT

 private slots:
  void fixedSizeFollowsTheScreensScale() {
    QScreen* a = screenNamed(QStringLiteral("A"));
    QScreen* b = screenNamed(QStringLiteral("B"));
    if (!a || !b) QSKIP("no monitors A and B on this display");
    QCOMPARE(a->devicePixelRatio(), 1.0);
    QCOMPARE(b->devicePixelRatio(), 2.0);
    WindowFixture f;
    f.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QSize form(qs::kClientWidth, qs::kClientHeight);
    QTRY_COMPARE(deviceSize(f.window), form);

    // Onto B and back, as a player drags it (the window manager moves it): the whole form shows
    // at each scale.
    for (QScreen* screen : {b, a}) {
      const QPoint to = screen->geometry().topLeft() + QPoint(10, 10);
      QProcess::execute(QStringLiteral("xdotool"),
                        {QStringLiteral("windowmove"), QString::number(f.window.winId()),
                         QString::number(to.x()), QString::number(to.y())});
      QTRY_COMPARE(f.window.windowHandle()->screen(), screen);
      QTRY_COMPARE(deviceSize(f.window), form * screen->devicePixelRatio());
      QTRY_COMPARE(f.window.size(), form);
    }
  }
};

QS_UI_TEST_MAIN(ScreenScaleTest)
#include "screen_scale_test.moc"
