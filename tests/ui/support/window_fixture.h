#pragma once
// One real window over a real form, on the machine's files and the built QSScripts.dat,
// with a registry that knows no game and a home of its own in `folder`, without the open
// engine until a test writes its configuration there. Modules go in `folder`. The toolkit is the
// scripted one, or the real one for tests that answer the real widgets.

#include <optional>
#include <string>

#include "control/form.h"
#include "control/openmw_places.h"
#include "platform/file_system.h"
#include "support/fake_registry.h"
#include "support/scripted_qt_toolkit.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

namespace qs::test {

template <typename Kit>
struct BasicWindowFixture {
  explicit BasicWindowFixture(std::string referenceFile = QS_REFERENCE_FILE)
      : BasicWindowFixture(systemFileSystem(), std::move(referenceFile)) {}
  // Over another file system (one that acts at chosen steps), which outlives the fixture.
  explicit BasicWindowFixture(FileSystem& fileSystem, std::string referenceFile = QS_REFERENCE_FILE)
      : form(toolkit, {fileSystem, registry, std::move(referenceFile),
                       linuxOpenMwInstalls(folder.file("home"), "", "", "")}),
        window(form, toolkit) {}

  TempDir folder;
  Kit toolkit;
  FakeRegistry registry;  // no game installed
  TForm1 form;
  ui::MainWindow window;
};

using WindowFixture = BasicWindowFixture<ScriptedQtToolkit>;
using RealWindowFixture = BasicWindowFixture<ui::QtToolkit>;

}  // namespace qs::test
