#pragma once
// The application object of QSPatcher: titled "QS Patcher", with the program's icon. An
// exception that escapes any event handler stops here, at the event loop, and is shown
// in the error box once the event is over; the program never ends on one.

#include <QApplication>
#include <functional>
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

}  // namespace qs::ui
