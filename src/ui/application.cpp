/*
 * Starts Qt with its messages held back, then passes each event through a catch-all.
 * startApplication swaps the message handler around the constructor and replays what was held once
 * that succeeds. Later, notify() catches what a handler throws and queues its text, which a timer
 * hands to the report function or, with none set, to stderr.
 */
#include "ui/application.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "control/toolkit.h"
#include "ui/event_boundary.h"
#include "ui/pictures.h"

namespace qs::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The length is passed along, so the title needs no terminating zero.
  setApplicationName(QString::fromLatin1(kApplicationTitle.data(),
                                         static_cast<qsizetype>(kApplicationTitle.size())));
  // The desktop entry's name without .desktop: the window's app id on Wayland.
  setDesktopFileName(QStringLiteral("io.github.qspatcher.QSPatcher"));
  setWindowIcon(programIcon());
}

namespace {

struct HeldMessage {
  QtMsgType type;
  QString text;
  QByteArray category;
};

std::vector<HeldMessage>& heldMessages() {
  static std::vector<HeldMessage> held;
  return held;
}

QtMessageHandler& shownBefore() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

const char* orNone(const char* value) {
  return value && *value ? value : "(none)";
}

void holdWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The platform plugin found no display; anything else fatal this early is as final.
    std::fprintf(stderr,
                 "QSPatcher: found no display to open its window on (DISPLAY %s, "
                 "WAYLAND_DISPLAY %s); start it from a desktop session, or under Xvfb with "
                 "xvfb-run -a QSPatcher, or use qspatch in a terminal\n",
                 orNone(std::getenv("DISPLAY")), orNone(std::getenv("WAYLAND_DISPLAY")));
    // Leaves at once, without running destructors or exit handlers; were this to return, Qt would
    // abort.
    std::_Exit(1);
  }
  // The category is copied, since the context's pointers need not outlive this call.
  heldMessages().push_back({type, text, QByteArray(context.category ? context.category : "")});
}

}  // namespace

std::unique_ptr<Application> startApplication(int& argc, char** argv) {
  shownBefore() = qInstallMessageHandler(holdWhileStarting);
  auto application = std::make_unique<Application>(argc, argv);
  // The earlier handler must be back before the replay: otherwise qt_message_output would call
  // holdWhileStarting, which would append to the list while the loop walks it.
  qInstallMessageHandler(shownBefore());
  for (const HeldMessage& message : heldMessages()) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
  heldMessages().clear();
  return application;
}

void Application::setFailureReport(std::function<void(const std::string&)> report) {
  report_ = std::move(report);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    // what() belongs to the exception, which ends with this block, so the text is passed on as a
    // string of its own.
    reportLater(error.what());
  } catch (...) {
    reportLater(std::string(kUnknownFailure));
  }
  return false;
}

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
