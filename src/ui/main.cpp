// QSPatcher: the program a player starts. The application title is set before the form
// is made, so that even the data file's error box at start-up is captioned with it.

#include <QCoreApplication>
#include <cstring>
#include <iostream>

#include "control/form.h"
#include "module/reference_file.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/qt_toolkit.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {  // answered without a display
    std::cout << "QSPatcher " QS_VERSION "\n";
    return 0;
  }
  const std::unique_ptr<qs::ui::Application> application = qs::ui::startApplication(argc, argv);
  qs::ui::QtToolkit toolkit;
  qs::TForm1 form(toolkit, qs::systemServices());
  qs::ui::MainWindow window(form, toolkit);
  application->setFailureReport([&toolkit](const std::string& text) { toolkit.showError(text); });
  window.start();
  window.addPaths(QCoreApplication::arguments().mid(1));
  const int status = application->exec();
  application->setFailureReport({});
  return status;
}
