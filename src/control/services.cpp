/*
 * Binds the caller's file system to the machine's own services, in the member order of Services.
 */
#include "control/services.h"

#include "module/reference_file.h"

namespace qs {

Services systemServices(FileSystem& fileSystem) {
  return {fileSystem,           systemRegistry(),      referenceFilePath(), systemOpenMwInstalls(),
          systemFolderSearch(), systemSettingsFiles(), systemPathCase()};
}

}  // namespace qs
