#pragma once
// Puts a module's backup back: P + ".bak" replaces P in one step, with the backup's own
// last-write time (so the load order is as it was) and the backup kept. The same holds and
// temporary files as the rewrite: P is the module as it was or the whole backup, never
// half-written, and no two runs work on P at once.

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace qs {

enum class RestoreResult {
  kRestored,
  kNoBackup,          // P + ".bak" is not there
  kBackupNotRegular,  // P + ".bak" is a symbolic link, a folder or another special file: it
                      // could stand for any file, another module among them
  kDeclined,          // P changed since the backup was made and was not to be replaced
  kBusy,              // another run holds P
  kFailed,            // `detail`: the system's reason; P is as it was
};

struct RestoreOutcome {
  RestoreResult result = RestoreResult::kRestored;
  std::string detail;
};

// `mayReplaceChanged` is asked only when P's last-write time differs from the backup's: the
// rewrite keeps the module's time, so then P was changed after it was patched. A P that is
// missing is restored unasked. A symbolic link P stays: its file is restored.
RestoreOutcome restoreModule(FileSystem& fileSystem, const std::string& modulePath,
                             const std::function<bool()>& mayReplaceChanged);

}  // namespace qs
