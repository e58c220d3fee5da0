/*
 * Wraps event delivery in a catch-all: notify turns an exception into text, reportLater queues it
 * on a zero timer, and the report function or stderr receives it on a later pass of the event
 * loop.
 */
#include "ui/application.h"

#include <QTimer>
#include <cstdio>
#include <exception>

#include "control/toolkit.h"
#include "ui/event_boundary.h"
#include "ui/pictures.h"

namespace qs::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromLatin1(kApplicationTitle.data(),
                                         static_cast<qsizetype>(kApplicationTitle.size())));
  setDesktopFileName(QStringLiteral("qspatcher"));
  setWindowIcon(programIcon());
}

void Application::setFailureReport(std::function<void(const std::string&)> report) {
  report_ = std::move(report);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    reportLater(error.what());
  } catch (...) {
    reportLater(std::string(kUnknownFailure));
  }
  // Tells Qt that the event was not handled.
  return false;
}

// The closure owns the text because the exception is gone when the timer fires; report_ is looked
// up only then.
void Application::reportLater(std::string text) {
  // Not inside the event that failed: it may be a paint, where no box can open.
  QTimer::singleShot(0, this, [this, text = std::move(text)] {
    if (report_) {
      report_(text);
    } else {
      std::fprintf(stderr, "QSPatcher: %s\n", text.c_str());
    }
  });
}

}  // namespace qs::ui
