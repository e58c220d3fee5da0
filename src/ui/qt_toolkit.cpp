#include "ui/qt_toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "platform/coarse_clock.h"
#include "ui/qt_text.h"

namespace qs::ui {

namespace {

QString title(std::string_view text) {
  return QString::fromLatin1(text.data(), text.size());
}

int runBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, std::string_view text,
           QMessageBox::StandardButtons buttons) {
  // Over a window not shown yet (a box of start-up) a box would stand at the window's
  // unplaced corner: it stands in the middle of the screen instead.
  const bool overWindow = parent && parent->isVisible();
  QMessageBox box(icon, caption, messageText(text), buttons, overWindow ? parent : nullptr);
  // A file name such as "<b>.esp" is text, never markup.
  box.setTextFormat(Qt::PlainText);
  if (buttons & QMessageBox::No) {
    // Escape and the close box answer No: a backup is never replaced without a Yes.
    box.setEscapeButton(QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  }
  if (!overWindow) {
    // The box takes its final size only when shown, after Qt has placed it.
    QTimer::singleShot(0, &box, [&box] {
      if (const QScreen* screen = box.screen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
      }
    });
  }
  return box.exec();
}

// Qt reads only blank-separated patterns and takes "*.*" literally; the dialog's model gets
// the patterns of the chosen filter as Windows reads them.
void applyFilter(QFileDialog& dialog, const QString& filter) {
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    model->setNameFilters(filterPatterns(filter));
  }
}

}  // namespace

QStringList openFileFilters() {
  return {QStringLiteral("TES Modules (*.esp;*.ess)"), QStringLiteral("All Files (*.*)")};
}

QStringList filterPatterns(const QString& filter) {
  static const QRegularExpression kPatterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QRegularExpressionMatch match = kPatterns.match(filter);
  const QString list = match.hasMatch() ? match.captured(1) : filter;
  QStringList patterns;
  for (const QString& part :
       list.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts)) {
    patterns << (part == QStringLiteral("*.*") ? QStringLiteral("*") : part);
  }
  return patterns;
}

void QtToolkit::attach(QWidget* parent, std::function<void(Refresh)> refresh,
                       std::function<void()> afterBox) {
  parent_ = parent;
  refresh_ = std::move(refresh);
  afterBox_ = std::move(afterBox);
}

void QtToolkit::refreshWindow(Refresh how) {
  if (refresh_) refresh_(how);
}

void QtToolkit::boxClosed() {
  if (afterBox_) afterBox_();
}

void QtToolkit::showPlain(std::string_view text) {
  refreshWindow();
  runBox(parent_, QMessageBox::NoIcon, title(kApplicationTitle), text, QMessageBox::Ok);
  boxClosed();
}

void QtToolkit::showInformation(std::string_view text) {
  refreshWindow();
  runBox(parent_, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
  boxClosed();
}

Answer QtToolkit::confirm(std::string_view text) {
  refreshWindow();
  const int pressed = runBox(parent_, QMessageBox::Question, QStringLiteral("Confirm"), text,
                             QMessageBox::Yes | QMessageBox::No);
  boxClosed();
  return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtToolkit::showError(std::string_view text) {
  refreshWindow();
  runBox(parent_, QMessageBox::Critical, title(kApplicationTitle), text, QMessageBox::Ok);
  boxClosed();
}

std::optional<std::vector<std::string>> QtToolkit::openFiles(const std::string& initialFolder) {
  refreshWindow();
  QFileDialog dialog(parent_, QStringLiteral("Open"), fromSystemPath(initialFolder));
  dialog.setObjectName(QStringLiteral("o1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(openFileFilters());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& filter) { applyFilter(dialog, filter); });
  dialog.selectNameFilter(openFileFilters().front());
  applyFilter(dialog, openFileFilters().front());
  dialog.setSizeGripEnabled(true);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  boxClosed();
  if (!accepted) return std::nullopt;
  std::vector<std::string> files;
  for (const QString& file : dialog.selectedFiles()) files.push_back(toSystemPath(file));
  return files;
}

bool QtToolkit::browseFolder(std::string& folder) {
  refreshWindow();
  const QString start = folder.empty() ? QDir::homePath() : fromSystemPath(folder);
  QFileDialog dialog(parent_, QStringLiteral("Browse for Folder"), start);
  dialog.setObjectName(QStringLiteral("PBFolderDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // No new folder: read-only takes the command away, and its button goes as well.
  dialog.setOption(QFileDialog::ReadOnly);
  if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"))) {
    newFolder->hide();
  }
  const bool accepted = dialog.exec() == QDialog::Accepted;
  boxClosed();
  if (!accepted || dialog.selectedFiles().isEmpty()) return false;
  folder = toSystemPath(dialog.selectedFiles().front());
  return true;
}

void QtToolkit::handlerStarts() {
  pump_.handlerStarts(coarseMilliseconds());
}

void QtToolkit::pumpEvents() {
  if (!pump_.due(coarseMilliseconds())) return;
  refreshWindow(Refresh::Live);
  // One pass of the event dispatcher may leave timers and repaints for the next; pass
  // again until nothing is pending, within a budget that a stream of events cannot
  // stretch into a stalled walk.
  QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kPumpBudget));
  pump_.pumped(coarseMilliseconds());
}

}  // namespace qs::ui
