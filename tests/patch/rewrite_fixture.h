#pragma once
// A module and a reference file in a MemoryFileSystem, indexed and patched the way the
// form does it (snapshot, Loadsource, planPatch, patchModule), through any FileSystem
// that wraps the memory one.

#include <string>
#include <vector>

#include "module/module_index.h"
#include "module/reference_file.h"
#include "patch/rewriter.h"
#include "support/memory_file_system.h"
#include "support/module_writer.h"

namespace qs::test {

inline const std::string kModulePath = "/data/Test.esp";
inline const std::string kRefPath = "/app/QSScripts.dat";

class Rewrite {
 public:
  MemoryFileSystem disk;
  RefTable lvref;
  ModuleIndex index;
  PatchPlan plan;

  Rewrite(const std::string& module, const std::string& referenceBytes) {
    disk.put(kModulePath, module, {1'200'000'000, 123'456'789}, 0640);
    disk.put(kRefPath, referenceBytes);
    ReadStream stream = ReadStream::openFile(disk, kRefPath);
    WalkObserver quiet;
    Loaddat(stream, lvref, quiet);
  }
  Rewrite(const std::string& module, const std::vector<RefEntry>& entries)
      : Rewrite(module, referenceFile(entries)) {}

  // Re-index and plan, as Scan2 and the start of Save do.
  void reindex(FileSystem& fileSystem) {
    seen = snapshotOf(fileSystem, kModulePath);
    ReadStream stream = ReadStream::openFile(fileSystem, kModulePath);
    ReportList lvdisplay = makeBookDisplayList();
    WalkObserver quiet;
    Loadsource(stream, index, lvdisplay, quiet);
    plan = planPatch(index, lvref);
  }

  PatchOutcome run(FileSystem& fileSystem) {
    reindex(fileSystem);
    return patchModule({fileSystem, kModulePath, kRefPath, lvref, plan, seen});
  }
  PatchOutcome run() { return run(disk); }

  std::string module() const { return disk.bytes(kModulePath).value_or("<missing>"); }

  ModuleSnapshot seen;
};

}  // namespace qs::test
