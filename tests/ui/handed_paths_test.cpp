// Paths handed to the Qt window: on its command line (MainWindow::addPaths, as main gives
// them) and dropped onto it as a file manager's drag carries them (text/uri-list). The rule
// of which goes where is the form's (tests/control); this checks the window's side.

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "support/qt_test_main.h"
#include "support/window_fixture.h"

using qs::test::WindowFixture;

namespace {

QStringList treeTexts(QTreeWidget* tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
  return texts;
}

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

std::unique_ptr<QMimeData> urlsOf(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  return data;
}

}  // namespace

class HandedPathsTest : public QObject {
  Q_OBJECT

 private slots:
  // Relative names are taken from the working folder, as a shell hands them.
  void commandLineFilesAndFolders() {
    WindowFixture f;
    f.window.start();
    std::filesystem::create_directories(f.folder.file("mods"));
    f.folder.write("mods/a.esp", "");
    f.folder.write("mods/b.ess", "");
    f.folder.write("c.esp", "");
    const QString before = QDir::currentPath();
    QDir::setCurrent(q(f.folder.file("")));
    f.window.addPaths({QStringLiteral("mods"), QStringLiteral("c.esp"), QStringLiteral("d.txt")});
    QDir::setCurrent(before);
    const QStringList texts = treeTexts(f.window.tree());
    QVERIFY2(texts.contains(q(f.folder.file("mods/a.esp"))), qPrintable(texts.join('\n')));
    QVERIFY(texts.contains(q(f.folder.file("mods/b.ess"))));
    QVERIFY(texts.contains(q(f.folder.file("c.esp"))));
    QCOMPARE(texts.size(), 3 + 3);
    QVERIFY(f.window.button(qs::TBItem4)->isEnabled());
  }

  // The drop is taken as a copy or a link, never a move (the file manager would delete
  // what it moved); a drag of anything but local files, or during a run, is refused.
  void dropOfFilesAndFolders() {
    WindowFixture f;
    f.window.start();
    std::filesystem::create_directories(f.folder.file("mods"));
    f.folder.write("mods/a.esp", "");
    f.folder.write("b.ess", "");
    const QStringList paths{q(f.folder.file("mods")), q(f.folder.file("b.ess"))};
    const QPointF at(f.window.width() / 2.0, f.window.height() / 2.0);

    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("a.esp"));
    QDragEnterEvent refused(at.toPoint(), Qt::CopyAction | Qt::MoveAction, text.get(),
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.window, &refused);
    QVERIFY(!refused.isAccepted());

    const auto data = urlsOf(paths);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&f.window, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);

    QDropEvent drop(at, Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&f.window, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::LinkAction);
    const QStringList texts = treeTexts(f.window.tree());
    QVERIFY2(texts.contains(q(f.folder.file("mods/a.esp"))), qPrintable(texts.join('\n')));
    QVERIFY(texts.contains(q(f.folder.file("b.ess"))));

    f.form.buttons.disable(qs::TBItem1);  // as during a run
    QDragEnterEvent busy(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.window, &busy);
    QVERIFY(!busy.isAccepted());
  }
};

QS_UI_TEST_MAIN(HandedPathsTest)
#include "handed_paths_test.moc"
