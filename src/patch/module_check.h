#pragma once
// One module opened, indexed and decided as Scan does it, so that the form and qspatch
// give the same answer by the same steps. The file is open only inside these calls and
// ModuleStream is closed on return, also after a walk that failed.

#include <functional>
#include <string>
#include <string_view>

#include "module/read_stream.h"
#include "module/report_list.h"
#include "module/tables.h"
#include "module/walk_observer.h"

namespace qs {

class FileSystem;

// What the caller does between the steps; either may be empty.
struct CheckSteps {
  std::function<void(std::string_view path)> opened;  // before the walk (the status text)
  std::function<void()> indexed;                      // after it (progress back to 0)
};

// Opens `path` as ModuleStream, runs Loadsource over it and closes it. False, with the
// reason in `openError`, when the file cannot be opened: then nothing is indexed and the
// tables keep what they held.
bool indexModule(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
                 ModuleIndex& index, ReportList& lvdisplay, WalkObserver& walk,
                 const CheckSteps& steps, std::string* openError = nullptr);

struct ModuleCheck {
  bool opened = false;
  bool needsPatch = false;  // false when not opened
  bool isModule = false;    // its first record is a header record (TES3)
  bool tooLarge = false;    // checkSmallModule only: larger than it reads, left unread
  std::string openError;
};

// indexModule, then needsPatch on what the walk indexed.
ModuleCheck checkModule(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
                        ModuleIndex& index, ReportList& lvdisplay, const RefTable& lvref,
                        WalkObserver& walk, const CheckSteps& steps);

// checkModule without steps or progress, for a module of at most `largest` bytes: a larger
// one is left unread (tooLarge) and the tables keep what they held. Many of these may run at
// once on different streams and tables.
ModuleCheck checkSmallModule(FileSystem& fileSystem, const std::string& path,
                             ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                             const RefTable& lvref, uint64_t largest);

}  // namespace qs
