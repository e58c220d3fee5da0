/*
 * Chains the program's own steps for a test: load the reference table, then walk a module and hand
 * its index, with that table, to the rewrite. Nothing is kept between calls.
 */
#include "support/patch_run.h"

#include <memory>

#include "module/module_index.h"
#include "module/reference_file.h"
#include "patch/module_check.h"

namespace qs::test {

RefTable loadReference(FileSystem& fileSystem, const std::string& path) {
  RefTable lvref;
  ReadStream stream = ReadStream::openFile(fileSystem, path);
  WalkObserver quiet;
  Loaddat(stream, lvref, quiet);
  return lvref;
}

PatchOutcome patchAsSaved(FileSystem& fileSystem, const std::string& module,
                          const std::string& referenceFile, const RefTable& lvref) {
  ReadStream stream;
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  // Taken before the walk, so it describes the module as it was when indexing began.
  const ModuleSnapshot seen = snapshotOf(fileSystem, module);
  if (!indexModule(fileSystem, module, stream, index, lvdisplay, quiet, CheckSteps())) {
    return {PatchResult::kOpenFailed, Refusal::kNone, {}};
  }
  return patchIndexed({fileSystem, module, referenceFile, index, lvref, seen}, [] { return true; });
}

std::string wholeFile(const std::string& path) {
  // Reads the machine's own files, so a path that exists only in a MemoryFileSystem is not found
  // here.
  const std::unique_ptr<InputFile> file = systemFileSystem().openRead(path);
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  file->readAt(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace qs::test
