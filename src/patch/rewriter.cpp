#include "patch/rewriter.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include "patch/patch_check.h"
#include "patch/rewriter_blocks.h"
#include "patch/temporary_file.h"
#include "platform/path.h"

namespace qs {

namespace {

std::string folderOf(std::string_view path) {
  return std::string(folderPart(path));
}

// Where nothing is held for real, a temporary file this old is no live run's.
constexpr int64_t kLeftoverAge = int64_t{24} * 60 * 60;

bool isLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The module's copy under a temporary name, on its way to the disk while the rewrite is
// written; `finish` makes it durable and gives it its name.
class Backup {
 public:
  Backup(FileSystem& fileSystem, const std::string& target, const FileStatus& module)
      : temp_(fileSystem, target, kBackupTempKind), target_(target), module_(module) {}

  void copy(InputFile& held) {
    const uint64_t copied =
        temp_.file().copyAllFrom(held) ? temp_.file().size() : copyWhole(held, temp_.file());
    if (copied != held.size() || temp_.file().size() != copied) {
      throw FileError(temp_.path(), "not every byte of the module was written");
    }
    temp_.file().startFlush();
  }

  void finish(FileSystem& fileSystem) {
    temp_.file().flush();
    temp_.file().close();
    // As a whole-file copy keeps them: restoring the backup must restore the load order.
    temp_.takeAttributes(module_);
    temp_.moveOver(backupPath(target_));
    fileSystem.flushFolder(folderOf(target_));
  }

 private:
  OwnTemporary temp_;
  std::string target_;
  FileStatus module_;
};

// Whether the held file is still the one the tables were read from.
bool stillAsSeen(const InputFile& held, const FileStatus& module, const ModuleSnapshot& seen) {
  const std::optional<FileIdentity> identity = held.identity();
  return (!identity || *identity == module.identity) && held.size() == seen.size &&
         ModuleSnapshot{module.size, module.lastWrite, module.identity, module.statusChange} ==
             seen;
}

// The plan written to the rewrite's file: the module's ranges from its bytes as the index
// read them where the job has them (the module is then read once), else from the file.
class FileSink final : public PieceSink {
 public:
  FileSink(const PatchJob& job, InputFile& module, InputFile& dataFile, OutputFile& out)
      : writer_(out),
        moduleBytes_(job.moduleBytes),
        moduleReader_(module, std::string(fileNamePart(job.modulePath))),
        dataName_(fileNamePart(job.referenceFile)),
        dataReader_(dataFile, dataName_),
        loaded_(job.lvref.bytes != nullptr ? std::string_view(*job.lvref.bytes)
                                           : std::string_view()) {}

  void module(int64_t offset, int64_t size) override {
    if (moduleBytes_.empty()) {
      moduleReader_.copy(offset, size, writer_);
      return;
    }
    if (offset < 0 || size < 0 || static_cast<uint64_t>(offset) > moduleBytes_.size() ||
        static_cast<uint64_t>(size) > moduleBytes_.size() - static_cast<uint64_t>(offset)) {
      throw PatchError("a range runs past the end of the module");
    }
    writer_.appendInPlace(
        moduleBytes_.substr(static_cast<size_t>(offset), static_cast<size_t>(size)));
  }
  void dataFile(int64_t offset, int64_t size) override {
    const std::string_view bytes = dataReader_.read(offset, size);
    // The plan's offsets are those of the file as loaded at start-up.
    if (static_cast<uint64_t>(offset) > loaded_.size() ||
        bytes != loaded_.substr(static_cast<size_t>(offset), bytes.size())) {
      throw PatchError(dataName_ + " changed since it was loaded");
    }
    writer_.append(bytes);
  }
  void bytes(std::string_view bytes) override { writer_.append(bytes); }

  void finish() { writer_.finish(); }
  uint64_t written() const { return writer_.written(); }

 private:
  BlockWriter writer_;
  std::string_view moduleBytes_;
  BlockReader moduleReader_;
  std::string dataName_;
  BlockReader dataReader_;
  std::string_view loaded_;
};

void writePlan(const PatchJob& job, InputFile& module, InputFile& dataFile, OutputFile& out) {
  FileSink sink(job, module, dataFile, out);
  writePieces(job.plan.pieces, sink);
  sink.finish();
  const auto expected = static_cast<uint64_t>(job.plan.outputSize);
  if (sink.written() != expected || out.size() != expected) {
    throw PatchError("the patched module was not written whole");
  }
}

PatchOutcome refused(Refusal refusal) {
  return {PatchResult::kRefused, refusal, {}};
}

}  // namespace

std::string backupPath(std::string_view modulePath) {
  return std::string(modulePath) + ".bak";
}

std::optional<std::string_view> temporaryOwner(std::string_view fileName) {
  for (const std::string_view kind : {kRewriteTempKind, kBackupTempKind}) {
    const std::string suffix = "." + std::string(kind) + std::string(kTemporaryEnd);
    if (!fileName.ends_with(suffix)) continue;
    const std::string_view rest = fileName.substr(0, fileName.size() - suffix.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    const std::string_view digits = rest.substr(dot + 1);
    if (digits.size() < kTemporaryFewestDigits || digits.size() > kTemporaryRandomDigits ||
        !std::all_of(digits.begin(), digits.end(), isLowerHex)) {
      continue;
    }
    return rest.substr(0, dot);
  }
  return std::nullopt;
}

bool ownsTemporary(std::string_view moduleName, std::string_view owner) {
  return owner == moduleName || owner == temporaryStem(moduleName, kRewriteTempKind) ||
         owner == temporaryStem(moduleName, kBackupTempKind);
}

std::string moduleTarget(FileSystem& fileSystem, const std::string& path) {
  try {
    return fileSystem.resolveLinks(path);
  } catch (const FileError&) {
    return path;  // what opening it then says is the better report
  }
}

void removeLeftovers(FileSystem& fileSystem, const std::string& folder, std::string_view held,
                     bool heldForReal) {
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>, std::less<>> byOwner;
  try {
    names = fileSystem.list(folder);
    for (const std::string& name : names) {
      if (const auto owner = temporaryOwner(name)) byOwner[std::string(*owner)].push_back(name);
    }
  } catch (const FileError&) {
    return;
  }
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  for (const auto& [owner, temporaries] : byOwner) {
    // A short name of its own stands for the long module name it was made from.
    std::string module = owner;
    for (const std::string& name : names) {
      if (name != owner && !temporaryOwner(name) && ownsTemporary(name, owner)) module = name;
    }
    bool onlyOld = false;
    std::unique_ptr<InputFile> hold;
    if (module == held) {
      onlyOld = !heldForReal;
    } else {
      try {
        hold = fileSystem.openHeld(folder + module);
      } catch (const FileError&) {
        continue;  // a live run holds it, or there is no module to tell by
      }
      if (!hold->isHeld()) continue;  // no locks here: a live run's file looks the same
    }
    for (const std::string& name : temporaries) {
      if (onlyOld) {
        try {
          if (now - fileSystem.status(folder + name).lastWrite.seconds < kLeftoverAge) continue;
        } catch (const FileError&) {
          continue;
        }
      }
      removeQuietly(fileSystem, folder + name);
    }
  }
}

void removeLeftoversBeside(FileSystem& fileSystem, std::span<const std::string> modulePaths) {
  std::vector<std::string> folders;
  for (const std::string& path : modulePaths) {
    std::string folder = folderOf(moduleTarget(fileSystem, path));
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    removeLeftovers(fileSystem, folder);
    folders.push_back(std::move(folder));
  }
}

ModuleSnapshot snapshotOf(FileSystem& fileSystem, const std::string& path) {
  const FileStatus status = fileSystem.status(path);
  return {status.size, status.lastWrite, status.identity, status.statusChange};
}

PatchOutcome patchModule(const PatchJob& job) {
  FileSystem& fileSystem = job.fileSystem;
  if (job.plan.refusal != Refusal::kNone) return refused(job.plan.refusal);

  const std::string target = moduleTarget(fileSystem, job.modulePath);
  // Held from before the backup until after the replace: one run at a time per module.
  std::unique_ptr<InputFile> held;
  FileStatus module;
  try {
    held = fileSystem.openHeld(target);
    module = fileSystem.status(target);
    if (!stillAsSeen(*held, module, job.seen)) return refused(Refusal::kChanged);
  } catch (const FileBusy&) {
    return refused(Refusal::kBusy);
  } catch (const FileError& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.reason()};
  } catch (const std::exception& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.what()};
  }
  if (job.sweepFolder) {
    removeLeftovers(fileSystem, folderOf(target), fileNamePart(target), held->isHeld());
  }

  // Everything the rewrite needs is created or opened before the backup is copied: a run
  // that cannot go on leaves no new backup behind.
  std::optional<Backup> backup;
  try {
    backup.emplace(fileSystem, target, module);
  } catch (const FileError& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.reason()};
  }
  std::unique_ptr<InputFile> dataFile;
  std::optional<OwnTemporary> temp;
  try {
    dataFile = fileSystem.openRead(job.referenceFile);
  } catch (const FileError& error) {
    return {PatchResult::kOpenFailed, Refusal::kNone,
            "could not open " + std::string(error.what())};
  }
  try {
    temp.emplace(fileSystem, target, kRewriteTempKind);
  } catch (const FileError& error) {
    return {PatchResult::kOpenFailed, Refusal::kNone,
            "could not create a temporary file beside it: " + error.reason()};
  }
  try {
    backup->copy(*held);
  } catch (const FileError& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.reason()};
  } catch (const std::exception& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.what()};
  }

  // The rewrite is written while the backup goes to the disk; the module is replaced only
  // once the backup is durable under its name, whatever became of the rewrite.
  std::optional<PatchOutcome> rewriteFailed;
  try {
    writePlan(job, *held, *dataFile, temp->file());
    temp->file().startFlush();
  } catch (const std::exception& error) {
    rewriteFailed = PatchOutcome{PatchResult::kPatchFailed, Refusal::kNone, error.what()};
  }
  try {
    backup->finish(fileSystem);
  } catch (const FileError& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.reason()};
  } catch (const std::exception& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.what()};
  }
  if (rewriteFailed) return *rewriteFailed;

  try {
    temp->file().flush();
    temp->file().close();
    dataFile.reset();
    temp->takeAttributes(module);
    if (snapshotOf(fileSystem, target) != job.seen) return refused(Refusal::kChanged);
    if (held->blocksReplace()) held.reset();
    temp->moveOver(target);
  } catch (const std::exception& error) {
    return {PatchResult::kPatchFailed, Refusal::kNone, error.what()};
  }
  try {
    fileSystem.flushFolder(folderOf(target));
  } catch (const FileError&) {
    // The module is replaced already; the folder flush only hastens that to the disk.
  }
  PatchOutcome outcome;
  outcome.otherLinksKeepOld = module.linkCount > 1;
  return outcome;
}

PatchOutcome patchIndexed(const IndexedModule& module,
                          const std::function<bool()>& mayReplaceBackup) {
  if (!needsPatch(module.index, module.lvref)) return {PatchResult::kNothingNeeded, {}, {}};
  PatchPlan plan;
  try {
    plan = planPatch(module.index, module.lvref);
  } catch (const PatchError& error) {
    return {PatchResult::kPatchFailed, Refusal::kNone, error.what()};
  }
  if (plan.refusal != Refusal::kNone) return refused(plan.refusal);
  if (module.fileSystem.exists(backupPath(moduleTarget(module.fileSystem, module.modulePath))) &&
      !mayReplaceBackup()) {
    return {PatchResult::kDeclined, Refusal::kNone, {}};
  }
  // The walk's bytes are the module's as seen: the rewrite need not read it again.
  std::string_view bytes;
  if (module.index.bytes != nullptr && module.index.bytes->size() == module.seen.size) {
    bytes = *module.index.bytes;
  }
  return patchModule({module.fileSystem, module.modulePath, module.referenceFile, module.lvref,
                      plan, module.seen, bytes, module.sweepFolder});
}

OncePerRun::OncePerRun(FileSystem& fileSystem, std::span<const std::string> paths) {
  const auto identityOf = [&](const std::string& path) -> std::optional<FileIdentity> {
    try {
      return fileSystem.status(path).identity;
    } catch (const FileError&) {
      return std::nullopt;  // nothing to tell it apart by: not held back, its re-index says why
    }
  };
  std::map<std::string, FileIdentity> first;
  for (const std::string& path : paths) {
    if (const auto identity = identityOf(path)) first.emplace(path, *identity);
  }
  // A second look keeps only what held still: a module that another program replaced between
  // two looks may have freed its file number for a later module of the list to take.
  for (const auto& [path, identity] : first) {
    if (identityOf(path) == identity) identities_.emplace(path, identity);
  }
}

bool OncePerRun::claim(const std::string& path) {
  const auto found = identities_.find(path);
  if (found == identities_.end()) return true;
  if (std::find(claimed_.begin(), claimed_.end(), found->second) != claimed_.end()) return false;
  claimed_.push_back(found->second);
  return true;
}

}  // namespace qs
