#pragma once
// The module rewriter: backs a module up and replaces it with its patched layout, so that
// the module and its backup are each either as they were or whole, never half-written.
// Every file operation goes through the FileSystem it is given.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "module/tables.h"
#include "patch/rewriter_layout.h"
#include "platform/file_system.h"

namespace qs {

std::string backupPath(std::string_view modulePath);  // P + ".bak"

// A run's temporary files stand beside the module P as P's name, a random part no other run
// takes and what they become: "x.esp.0123456789abcdef.patch.tmp" (the rewrite and a
// restore's copy) and "....bak.tmp" (the backup). A long name gets fewer random digits, and
// one too long even for those a short name of its own (temporaryStem). Each is created only
// while its run holds P, so one whose P another run can take is a killed run's leftover.
inline constexpr std::string_view kRewriteTempKind = "patch";
inline constexpr std::string_view kBackupTempKind = "bak";
// The stem a temporary file's name starts with (see temporaryStem), or nothing when it is
// none of ours.
std::optional<std::string_view> temporaryOwner(std::string_view fileName);
// Whether a temporary file whose temporaryOwner is `owner` belongs to the module named so.
bool ownsTemporary(std::string_view moduleName, std::string_view owner);

// The file the rewrite works on: the file a symbolic link at `path` names, else `path`.
std::string moduleTarget(FileSystem& fileSystem, const std::string& path);

// Removes the temporary files in `folder` that killed runs left: those of modules that can
// be held now, never one of a module another run holds. `held`: a module file name in the
// folder that this run holds already, `heldForReal` whether by a lock others honour. Where
// the file system keeps no locks, nobody can tell a live run's file from a leftover: none
// of another module's is removed then, and of the held module's only those a day old.
// Best effort; failures are passed over.
void removeLeftovers(FileSystem& fileSystem, const std::string& folder, std::string_view held = {},
                     bool heldForReal = true);

// Sweeps the folder of each module once (removeLeftovers), whether it needs patching or
// not: a killed restore's copy stands beside a clean module.
void removeLeftoversBeside(FileSystem& fileSystem, std::span<const std::string> modulePaths);

// The module as its re-index found it, taken just before the walk: the replace is refused
// when any has moved since, as the tables would describe another file. The status-change
// time catches a rewrite in place that puts the size and date back (rsync --inplace -t).
// It is checked once the module is held and again just before the replace; a program that
// ignores the hold and writes between that last check and the rename still loses its
// change, since the rename puts the patched file in the old one's place.
struct ModuleSnapshot {
  uint64_t size = 0;
  FileTime lastWrite;
  FileIdentity identity;
  FileTime statusChange;
  friend bool operator==(const ModuleSnapshot&, const ModuleSnapshot&) = default;
};
// Throws FileError.
ModuleSnapshot snapshotOf(FileSystem& fileSystem, const std::string& path);

// What the rewrite works on; the plan comes from planPatch over the same index.
struct PatchJob {
  FileSystem& fileSystem;
  std::string modulePath;
  std::string referenceFile;  // QSScripts.dat, opened again for the pieces it gives
  const RefTable& lvref;      // its bytes as loaded, which the pieces must still match
  const PatchPlan& plan;
  ModuleSnapshot seen;
  // The module's bytes as the plan's index read them, or empty: then they are read again.
  std::string_view moduleBytes = {};
  // Whether the module's folder is swept (removeLeftovers) once the module is held. A caller
  // that swept it at its start and patches many modules at once says no: sweeping beside
  // one module would hold another that the same run is about to patch.
  bool sweepFolder = true;
};

enum class PatchResult {
  kRewritten,
  kNothingNeeded,  // the re-index found no book that wants a script (another run patched it
                   // since the scan): nothing was done, as for a module that needs nothing
  kDeclined,       // the existing backup was not to be replaced; nothing was done
  kRefused,        // `refusal` says why; the module is untouched (kChanged: the backup is new)
  kBackupFailed,   // `detail`: the system's reason; the module and the old backup are untouched
  kOpenFailed,     // `detail`: the data file or the temporary file would not open, and why;
                   // the module and the old backup are untouched
  kPatchFailed,    // `detail`: the failure's own text; the module is as it was
};

struct PatchOutcome {
  PatchResult result = PatchResult::kRewritten;
  Refusal refusal = Refusal::kNone;
  std::string detail;
  // kRewritten: the module had other hard links; they name the unpatched file still.
  bool otherLinksKeepOld = false;
};

// Holds the module against other runs (kBusy when one holds it), then: the backup copied
// under a temporary name, the patched module written to a temporary file meanwhile, the
// backup flushed and moved in one step (its folder flushed), then the patched module given
// the module's owner, permission bits and exact last-write time, flushed and moved over the
// module in one step: the module is replaced only once its backup is durable. A symbolic link is
// left as it is: its file is patched, the backup beside that file. On any failure the run's own
// temporary files are removed. Asks nothing: whether an existing backup may be replaced is the
// caller's question.
PatchOutcome patchModule(const PatchJob& job);

// A freshly re-indexed module, from the plan to the replace, as Save does it.
struct IndexedModule {
  FileSystem& fileSystem;
  std::string modulePath;
  std::string referenceFile;
  const ModuleIndex& index;
  const RefTable& lvref;
  ModuleSnapshot seen;      // taken just before the re-index's walk
  bool sweepFolder = true;  // as PatchJob's
};

// kNothingNeeded when the module needs no patch any more; else plans (a plan that cannot be
// carried out is kPatchFailed), refuses before anything is asked, asks `mayReplaceBackup` only when
// P + ".bak" exists, then patchModule.
PatchOutcome patchIndexed(const IndexedModule& module,
                          const std::function<bool()>& mayReplaceBackup);

// A module is rewritten at most once per patch run, whichever path names it. Identities
// are taken when the run starts, since a replace gives the file a new one.
class OncePerRun {
 public:
  // `paths`: every module the run may rewrite, in any spelling.
  OncePerRun(FileSystem& fileSystem, std::span<const std::string> paths);
  // False when the file that `path` named at the start was claimed before in this run.
  // A path whose file could not be identified then is never held back.
  bool claim(const std::string& path);

 private:
  std::map<std::string, FileIdentity> identities_;
  std::vector<FileIdentity> claimed_;
};

}  // namespace qs
