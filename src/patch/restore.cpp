#include "patch/restore.h"

#include <memory>
#include <optional>

#include "patch/rewriter.h"
#include "patch/rewriter_blocks.h"
#include "patch/temporary_file.h"
#include "platform/path.h"

namespace qs {

RestoreOutcome restoreModule(FileSystem& fileSystem, const std::string& modulePath,
                             const std::function<bool()>& mayReplaceChanged) {
  const std::string target = moduleTarget(fileSystem, modulePath);
  const std::string backup = backupPath(target);
  const std::string folder(folderPart(target));
  FileStatus saved;
  const auto lookAtBackup = [&]() -> std::optional<RestoreOutcome> {
    if (!fileSystem.exists(backup)) return RestoreOutcome{RestoreResult::kNoBackup, {}};
    saved = fileSystem.status(backup);
    if (!saved.isRegular || fileSystem.resolveLinks(backup) != backup) {
      return RestoreOutcome{RestoreResult::kBackupNotRegular, {}};
    }
    return std::nullopt;
  };
  try {
    if (const std::optional<RestoreOutcome> refused = lookAtBackup()) return *refused;
  } catch (const FileError& error) {
    return {RestoreResult::kFailed, error.reason()};
  }

  // Held from before the question until after the replace, as the rewrite holds it.
  std::unique_ptr<InputFile> held;
  std::optional<FileStatus> module;
  try {
    if (fileSystem.exists(target)) {
      held = fileSystem.openHeld(target);
      module = fileSystem.status(target);
      // A patch run replaces the backup only while it holds the module: looked at again now
      // that this run holds it, no such run can overtake the look.
      if (const std::optional<RestoreOutcome> refused = lookAtBackup()) return *refused;
    }
  } catch (const FileBusy&) {
    return {RestoreResult::kBusy, {}};
  } catch (const FileError& error) {
    return {RestoreResult::kFailed, error.reason()};
  }
  if (module && module->lastWrite != saved.lastWrite && !mayReplaceChanged()) {
    return {RestoreResult::kDeclined, {}};
  }

  try {
    if (held) removeLeftovers(fileSystem, folder, fileNamePart(target), held->isHeld());
    std::unique_ptr<InputFile> in = fileSystem.openRead(backup);
    // A link put in the backup's place since its look names another file.
    if (const std::optional<FileIdentity> opened = in->identity();
        opened && *opened != saved.identity) {
      throw FileError(backup, "it was replaced while it was being restored");
    }
    OwnTemporary temp(fileSystem, target, kRewriteTempKind);
    const uint64_t copied =
        temp.file().copyAllFrom(*in) ? temp.file().size() : copyWhole(*in, temp.file());
    if (copied != saved.size || temp.file().size() != copied) {
      throw FileError(temp.path(), "not every byte of the backup was written");
    }
    in.reset();
    temp.file().flush();
    temp.file().close();
    temp.takeAttributes(saved);
    if (held && held->blocksReplace()) held.reset();
    temp.moveOver(target);
  } catch (const FileError& error) {
    return {RestoreResult::kFailed, error.reason()};
  } catch (const std::exception& error) {
    return {RestoreResult::kFailed, error.what()};
  }
  try {
    fileSystem.flushFolder(folder);
  } catch (const FileError&) {
    // The module is replaced already; the flush only hastens that to the disk.
  }
  return {};
}

}  // namespace qs
