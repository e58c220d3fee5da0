#pragma once
// One real window over a real form, on the machine's files and the built QSScripts.dat,
// with a registry that knows no game, and a scripted toolkit. Modules go in `folder`.

#include <optional>
#include <string>

#include "control/form.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "support/scripted_qt_toolkit.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

namespace qs::test {

class NoGameRegistry : public Registry {
 public:
  std::optional<std::string> installedPath() override { return std::nullopt; }
};

struct WindowFixture {
  explicit WindowFixture(std::string referenceFile = QS_REFERENCE_FILE)
      : form(toolkit, {systemFileSystem(), registry, std::move(referenceFile)}),
        window(form, toolkit) {}

  TempDir folder;
  ScriptedQtToolkit toolkit;
  NoGameRegistry registry;
  TForm1 form;
  ui::MainWindow window;
};

}  // namespace qs::test
