#pragma once
// The application object of QSPatcher: titled "QS Patcher", with the program's icon. An
// exception that escapes any event handler stops here, at the event loop, and is shown
// in the error box once the event is over; the program never ends on one.

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

namespace qs::ui {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  // Shows a failure's text; until one is set, failures go to the terminal.
  void setFailureReport(std::function<void(const std::string&)> report);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void reportLater(std::string text);
  std::function<void(const std::string&)> report_;
};

// The application, once the platform has started. Where no display answers (no DISPLAY, a
// dead WAYLAND_DISPLAY), Qt would end the program with a fatal message and a core file:
// this says in one line that it found none and how to start the window, and exits with 1.
// Qt's messages while it starts are held back and shown only when it did.
std::unique_ptr<Application> startApplication(int& argc, char** argv);

}  // namespace qs::ui
