#include "patch/module_check.h"

#include "module/module_index.h"
#include "patch/patch_check.h"

namespace qs {

bool indexModule(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
                 ModuleIndex& index, ReportList& lvdisplay, WalkObserver& walk,
                 const CheckSteps& steps, std::string* openError) {
  try {
    ModuleStream = ReadStream::openFile(
        fileSystem, path, [&walk](int64_t done, int64_t size) { walk.bytesRead(done, size); });
  } catch (const OpenError& error) {
    if (openError) *openError = error.what();
    return false;
  }
  if (steps.opened) steps.opened(path);
  Loadsource(ModuleStream, index, lvdisplay, walk);
  if (steps.indexed) steps.indexed();
  // A failed walk has closed it already; closing again does nothing.
  ModuleStream.close();
  return true;
}

ModuleCheck checkModule(FileSystem& fileSystem, const std::string& path, ReadStream& ModuleStream,
                        ModuleIndex& index, ReportList& lvdisplay, const RefTable& lvref,
                        WalkObserver& walk, const CheckSteps& steps) {
  ModuleCheck check;
  check.opened =
      indexModule(fileSystem, path, ModuleStream, index, lvdisplay, walk, steps, &check.openError);
  if (check.opened) {
    check.needsPatch = needsPatch(index, lvref);
    check.isModule = index.view().starts_with("TES3");
  }
  return check;
}

}  // namespace qs
