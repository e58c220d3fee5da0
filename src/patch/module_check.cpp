/*
 * Opens one module, walks it into the index tables and decides from them whether it needs
 * patching. Both checks share one routine that opens, walks and closes the stream; they differ in
 * size limit, observer and steps. The verdict reads the tables just filled, so it is taken only
 * after a successful open: otherwise they would still hold an earlier module's rows.
 */
#include "patch/module_check.h"

#include "module/module_index.h"
#include "patch/patch_check.h"

namespace qs {

namespace {

bool indexUpTo(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
               ModuleIndex& index, ReportList& lvdisplay, WalkObserver& walk,
               const CheckSteps& steps, std::string* openError, uint64_t largest, bool* tooLarge) {
  try {
    ModuleStream = ReadStream::openFile(
        fileSystem, path, [&walk](int64_t done, int64_t size) { walk.bytesRead(done, size); },
        largest);
  } catch (const OpenError& error) {
    if (openError) *openError = error.what();
    return false;
  }
  // No exception and yet no open stream means the file is over `largest`; openError stays
  // untouched, so tooLarge tells the two failures apart.
  if (!ModuleStream.isOpen()) {
    *tooLarge = true;
    return false;
  }
  if (steps.opened) steps.opened(path);
  Loadsource(ModuleStream, index, lvdisplay, walk);
  if (steps.indexed) steps.indexed();
  // A failed walk has closed it already; closing again does nothing.
  ModuleStream.close();
  // True even after a failed walk: the verdict then rests on the rows it reached.
  return true;
}

void decide(ModuleCheck& check, const ModuleIndex& index, const RefTable& lvref) {
  check.needsPatch = needsPatch(index, lvref);
  // An empty file, or one under four bytes, gives false.
  check.isModule = index.view().starts_with("TES3");
}

}  // namespace

bool indexModule(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
                 ModuleIndex& index, ReportList& lvdisplay, WalkObserver& walk,
                 const CheckSteps& steps, std::string* openError) {
  bool tooLarge = false;
  // No 64-bit size exceeds this limit, so the flag is not passed on.
  return indexUpTo(fileSystem, path, ModuleStream, index, lvdisplay, walk, steps, openError,
                   UINT64_MAX, &tooLarge);
}

ModuleCheck checkModule(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
                        ModuleIndex& index, ReportList& lvdisplay, const RefTable& lvref,
                        WalkObserver& walk, const CheckSteps& steps) {
  ModuleCheck check;
  check.opened =
      indexModule(fileSystem, path, ModuleStream, index, lvdisplay, walk, steps, &check.openError);
  if (check.opened) decide(check, index, lvref);
  return check;
}

ModuleCheck checkSmallModule(FileSystem& fileSystem, const std::string& path,
                             ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                             const RefTable& lvref, uint64_t largest) {
  ModuleCheck check;
  WalkObserver quiet;
  check.opened = indexUpTo(fileSystem, path, ModuleStream, index, lvdisplay, quiet, {},
                           &check.openError, largest, &check.tooLarge);
  if (check.opened) decide(check, index, lvref);
  return check;
}

}  // namespace qs
