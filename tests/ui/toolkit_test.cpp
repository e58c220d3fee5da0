// The toolkit with real widgets, answered through the widgets themselves: the three
// message boxes and the error box, the open-file dialog and the folder dialog, and the
// pump behind Antifreeze.

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include <QScreen>

#include "support/qt_test_main.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"
#include "ui/qt_text.h"
#include "ui/qt_toolkit.h"

// Lets the icon be a column of test data: addColumn and QFETCH need the type known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Runs `answer` on the next modal widget of type W once it is up, from inside its loop.
// A dialog that the answer left open (a failed check returns early) is cancelled, so a
// failing test ends instead of waiting for a hand.
template <typename W>
void whenShown(std::function<void(W*)> answer, bool* answered) {
  // The call under test blocks in the dialog's own loop, so the answer has to come from a timer
  // started before that call. It looks every 5 ms and goes on looking until a visible modal widget
  // of type W turns up.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, answer, answered] {
    auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
    if (!widget || !widget->isVisible()) return;
    // Stopped before the answer runs: an answer that waits with QTRY_COMPARE spins the event loop,
    // and a live timer would answer the same widget a second time.
    poll->stop();
    // Deleted later, not here, because this lambda and its captures belong to a connection of the
    // timer that is still emitting.
    poll->deleteLater();
    *answered = true;
    answer(widget);
    // The cast needs W to be a QDialog, as QMessageBox and QFileDialog are.
    if (widget->isVisible()) static_cast<QDialog*>(widget)->done(QDialog::Rejected);
  });
  poll->start();
}

// Reads the rows of the list inside Qt's own file dialog, found by its object name. A dialog
// without that view gives an empty list, which then fails the caller's count.
QStringList namesShown(QFileDialog* dialog) {
  auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
  QStringList names;
  if (!view) return names;
  // The dialog's model is a tree of folders, so the rows are counted under the folder on view, not
  // under the model's top.
  const QModelIndex root = view->rootIndex();
  for (int r = 0; r < view->model()->rowCount(root); ++r) {
    names << view->model()->index(r, 0, root).data().toString();
  }
  // Sorted here without regard to case, so the expected lists do not depend on the dialog's order:
  // "a.esp" comes before "B.ESS".
  names.sort(Qt::CaseInsensitive);
  return names;
}

}  // namespace

// Every test that opens a box or dialog arms whenShown first, then makes the blocking call, and
// checks `answered` afterwards, so a call that never showed its widget fails instead of passing
// unseen.
class ToolkitTest : public QObject {
  Q_OBJECT

 private slots:
  // `kind` picks the toolkit call in the switch of the test. The buttons travel as an int because
  // the flags type is not declared as a meta-type here.
  void boxesAsTheFormGivesThem_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<int>("buttons");
    QTest::newRow("plain") << 0 << "QS Patcher" << QMessageBox::NoIcon << int(QMessageBox::Ok);
    QTest::newRow("information") << 1 << "Information" << QMessageBox::Information
                                 << int(QMessageBox::Ok);
    QTest::newRow("confirmation") << 2 << "Confirm" << QMessageBox::Question
                                  << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("error") << 3 << "QS Patcher" << QMessageBox::Critical << int(QMessageBox::Ok);
  }
  void boxesAsTheFormGivesThem() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(int, buttons);
    qs::ui::QtToolkit toolkit;
    bool answered = false;
    QMessageBox::StandardButtons seenButtons;
    QString seenCaption, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    whenShown<QMessageBox>(
        [&](QMessageBox* box) {
          seenCaption = box->windowTitle();
          seenText = box->text();
          seenIcon = box->icon();
          seenButtons = box->standardButtons();
          // button() gives null for a button that the box lacks, so the confirmation is answered
          // with Yes and the three others with Ok.
          QAbstractButton* press = box->button(QMessageBox::Yes);
          if (!press) press = box->button(QMessageBox::Ok);
          QTest::mouseClick(press, Qt::LeftButton);
        },
        &answered);
    // "\r" is a line break; markup stays text.
    const std::string text = "You have 2 module(s).\r\rClick <b>here</b>.";
    switch (kind) {
      case 0:
        toolkit.showPlain(text);
        break;
      case 1:
        toolkit.showInformation(text);
        break;
      case 2:
        QCOMPARE(toolkit.confirm(text), qs::Answer::Yes);
        break;
      case 3:
        toolkit.showError(text);
        break;
    }
    QVERIFY(answered);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(int(seenButtons), buttons);
    // Each "\r" has become one "\n", so the pair still makes an empty line, and the tags stand in
    // the text as they were given.
    QCOMPARE(seenText, QStringLiteral("You have 2 module(s).\n\nClick <b>here</b>."));
  }

  void confirmationAnswersNoToEscapeAndTheCloseBox_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("No button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
  }
  // All three ways of leaving the box must count as No, the answer that keeps the previous backup.
  void confirmationAnswersNoToEscapeAndTheCloseBox() {
    QFETCH(int, how);
    qs::ui::QtToolkit toolkit;
    bool answered = false;
    whenShown<QMessageBox>(
        [how](QMessageBox* box) {
          if (how == 0) QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
          if (how == 1) QTest::keyClick(box, Qt::Key_Escape);
          if (how == 2) box->close();
        },
        &answered);
    QCOMPARE(toolkit.confirm("Are you sure you want to overwrite the previous backup? "),
             qs::Answer::No);
    QVERIFY(answered);
  }

  // The data error of start-up comes before the window is shown: it stands in the middle
  // of the screen, not at the corner where the window is not yet.
  void startUpBoxStandsInTheMiddleOfTheScreen() {
    const qs::test::TempDir empty;
    // The folder is empty, so the data file named here does not exist and start() has to report
    // it. The real toolkit is needed because the scripted one puts up no widget to measure.
    qs::test::RealWindowFixture f(empty.file("QSScripts.dat"));
    QString text;
    QPoint centre;
    bool answered = false;
    whenShown<QMessageBox>(
        [&](QMessageBox* box) {
          text = box->text();
          // The answer only takes readings; whenShown then closes the box, which is still open.
          centre = box->frameGeometry().center();
        },
        &answered);
    f.window.start();
    QVERIFY(answered);
    QCOMPARE(text, QStringLiteral("Error when loading data.."));
    const QPoint screen = f.window.screen()->availableGeometry().center();
    // One pixel of slack, since halving odd and even sizes in whole pixels can put the two centres
    // one apart.
    QVERIFY2(qAbs(centre.x() - screen.x()) <= 1 && qAbs(centre.y() - screen.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  void openFileDialogFiltersAsWindowsAndReturnsFullPaths() {
    qs::test::TempDir dir;
    // "B.ESS" shows that the filter ignores case, "d.esm" that it lets only its own two endings
    // through, and "noext" that "*.*" also takes a name without a dot.
    for (const char* name : {"a.esp", "B.ESS", "c.txt", "noext", "d.esm"}) dir.write(name, "x");
    qs::ui::QtToolkit toolkit;
    bool answered = false;
    QStringList filters, withModules, withAll;
    bool resizable = false;
    whenShown<QFileDialog>(
        [&](QFileDialog* dialog) {
          auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
          for (int i = 0; combo && i < combo->count(); ++i) filters << combo->itemText(i);
          resizable = dialog->isSizeGripEnabled();
          // The file dialog's model reads the folder in the background, so the rows are waited
          // for. If they never come, the macro leaves the lambda and whenShown cancels the dialog.
          QTRY_COMPARE_WITH_TIMEOUT(namesShown(dialog).size(), 2, 5000);
          withModules = namesShown(dialog);
          combo->setCurrentIndex(1);
          // setCurrentIndex alone does not send the signals of a user's choice, so both are sent
          // by hand for the dialog to filter anew.
          emit combo->activated(1);
          emit combo->textActivated(combo->itemText(1));
          QTRY_COMPARE_WITH_TIMEOUT(namesShown(dialog).size(), 5, 5000);
          withAll = namesShown(dialog);
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          // Several names are typed in quotes with blanks between. The result keeps this order,
          // B.ESS first, not the order of the list.
          name->setText(QStringLiteral("\"B.ESS\" \"a.esp\""));
          QTest::keyClick(name, Qt::Key_Return);
        },
        &answered);
    const auto files = toolkit.openFiles(dir.path().string());
    QVERIFY(answered);
    QCOMPARE(filters, QStringList({"TES Modules (*.esp;*.ess)", "All Files (*.*)"}));
    QVERIFY(resizable);
    QCOMPARE(withModules, QStringList({"a.esp", "B.ESS"}));
    QCOMPARE(withAll, QStringList({"a.esp", "B.ESS", "c.txt", "d.esm", "noext"}));
    QVERIFY(files.has_value());
    QCOMPARE(*files, (std::vector<std::string>{dir.file("B.ESS"), dir.file("a.esp")}));
  }

  void openFileDialogCancelledGivesNothing() {
    qs::test::TempDir dir;
    qs::ui::QtToolkit toolkit;
    bool answered = false;
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); }, &answered);
    // A cancel is told apart from an empty choice: no value at all, not an empty vector.
    QVERIFY(!toolkit.openFiles(dir.path().string()).has_value());
    QVERIFY(answered);
  }

  void folderDialogStartsAtFolderAndLeavesTheChoiceThere() {
    qs::test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "Data Files");
    dir.write("Data Files/x.esp", "x");
    qs::ui::QtToolkit toolkit;
    std::string folder = dir.path().string();
    bool answered = false;
    QString started;
    // Starts as true so that the check below fails unless the answer has looked at the button.
    bool newFolderShown = true;
    whenShown<QFileDialog>(
        [&](QFileDialog* dialog) {
          started = dialog->directory().absolutePath();
          auto* button = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
          newFolderShown = button && button->isVisible();
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          // A relative name, which the dialog resolves against the folder it started in.
          name->setText(QStringLiteral("Data Files"));
          QTest::keyClick(name, Qt::Key_Return);
        },
        &answered);
    QVERIFY(toolkit.browseFolder(folder));
    QVERIFY(answered);
    QCOMPARE(started, QString::fromStdString(dir.path().string()));
    QVERIFY(!newFolderShown);
    QCOMPARE(folder, dir.file("Data Files"));

    // The second dialog is cancelled, and `folder` must still hold the choice of the first.
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); }, &answered);
    QVERIFY(!toolkit.browseFolder(folder));
    QCOMPARE(folder, dir.file("Data Files"));
  }

  // A zero timer fires as soon as events are run, so `ran` tells whether a pump did any work. The
  // second timer stays pending through the skipped pump and fires in the third, which makes 2.
  void pumpRunsPendingEventsButNotTwiceWithinItsInterval() {
    qs::ui::QtToolkit toolkit;
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    toolkit.pumpEvents();
    QCOMPARE(ran, 1);
    QTimer::singleShot(0, [&] { ++ran; });
    toolkit.pumpEvents();  // right after the last one: skipped
    QCOMPARE(ran, 1);
    QTest::qSleep(qs::kPumpInterval + 10);  // the pump's clock is a coarse one
    toolkit.pumpEvents();
    QCOMPARE(ran, 2);
  }

  void filterPatternsAsWindowsReadsThem_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("patterns");
    QTest::newRow("two") << "TES Modules (*.esp;*.ess)" << QStringList{"*.esp", "*.ess"};
    // For Qt "*.*" would demand a dot in the name; on Windows it means every file, hence "*".
    QTest::newRow("every name") << "All Files (*.*)" << QStringList{"*"};
    QTest::newRow("blank-separated") << "Some (*.a *.b)" << QStringList{"*.a", "*.b"};
  }
  void filterPatternsAsWindowsReadsThem() {
    QFETCH(QString, filter);
    QFETCH(QStringList, patterns);
    QCOMPARE(qs::ui::filterPatterns(filter), patterns);
  }
};

QS_UI_TEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
