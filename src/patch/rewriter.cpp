#include "patch/rewriter.h"

#include <algorithm>
#include <memory>

#include "patch/rewriter_blocks.h"
#include "platform/path.h"

namespace qs {

namespace {

// Used where another failure is already being reported, or nothing is left to undo.
void removeQuietly(FileSystem& fileSystem, const std::string& path) {
  try {
    fileSystem.remove(path);
  } catch (const FileError&) {
  }
}

std::string folderOf(std::string_view path) {
  return std::string(folderPart(path));
}

void writeBackup(FileSystem& fileSystem, const std::string& modulePath, const FileStatus& module) {
  const std::string temp = backupTempPath(modulePath);
  if (fileSystem.exists(temp)) fileSystem.remove(temp);
  bool created = false;
  try {
    const std::unique_ptr<InputFile> in = fileSystem.openRead(modulePath);
    std::unique_ptr<OutputFile> out = fileSystem.createNew(temp);
    created = true;
    const uint64_t copied = copyWhole(*in, *out);
    if (copied != in->size() || out->size() != copied) {
      throw FileError(temp, "not every byte of the module was written");
    }
    out->flush();
    out->close();
    out.reset();
    // As a whole-file copy keeps them: restoring the backup must restore the load order.
    fileSystem.setPermissions(temp, module.permissions);
    fileSystem.setLastWrite(temp, module.lastWrite);
    fileSystem.replace(temp, backupPath(modulePath));
    created = false;
    fileSystem.flushFolder(folderOf(modulePath));
  } catch (...) {
    if (created) removeQuietly(fileSystem, temp);
    throw;
  }
}

std::string littleEndian(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

void writePlan(const PatchJob& job, InputFile& module, InputFile& dataFile, OutputFile& out) {
  BlockWriter writer(out);
  BlockReader moduleReader(module, std::string(fileNamePart(job.modulePath)));
  const std::string dataName(fileNamePart(job.referenceFile));
  BlockReader dataReader(dataFile, dataName);
  const std::string_view loaded =
      job.lvref.bytes != nullptr ? std::string_view(*job.lvref.bytes) : std::string_view();
  for (const Piece& piece : job.plan.pieces) {
    switch (piece.from) {
      case Piece::From::kModule:
        moduleReader.copy(piece.offset, piece.size, writer);
        break;
      case Piece::From::kDataFile: {
        const std::string_view bytes = dataReader.read(piece.offset, piece.size);
        // The plan's offsets are those of the file as loaded at start-up.
        if (static_cast<uint64_t>(piece.offset) > loaded.size() ||
            bytes != loaded.substr(static_cast<size_t>(piece.offset), bytes.size())) {
          throw PatchError(dataName + " changed since it was loaded");
        }
        writer.append(bytes);
        break;
      }
      case Piece::From::kLength:
        writer.append(littleEndian(piece.value));
        break;
    }
  }
  writer.finish();
  const auto expected = static_cast<uint64_t>(job.plan.outputSize);
  if (writer.written() != expected || out.size() != expected) {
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

std::string backupTempPath(std::string_view modulePath) {
  return std::string(modulePath) + ".bak.tmp";
}

std::string rewriteTempPath(std::string_view modulePath) {
  return folderOf(modulePath) + std::string(kTempFileName);
}

ModuleSnapshot snapshotOf(FileSystem& fileSystem, const std::string& path) {
  const FileStatus status = fileSystem.status(path);
  return {status.size, status.lastWrite};
}

PatchOutcome patchModule(const PatchJob& job) {
  FileSystem& fileSystem = job.fileSystem;
  if (job.plan.refusal != Refusal::kNone) return refused(job.plan.refusal);

  FileStatus module;
  try {
    module = fileSystem.status(job.modulePath);
    writeBackup(fileSystem, job.modulePath, module);
  } catch (const FileError& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.reason()};
  } catch (const std::exception& error) {
    return {PatchResult::kBackupFailed, Refusal::kNone, error.what()};
  }

  const std::string temp = rewriteTempPath(job.modulePath);
  std::unique_ptr<InputFile> in;
  std::unique_ptr<InputFile> dataFile;
  std::unique_ptr<OutputFile> out;
  try {
    in = fileSystem.openRead(job.modulePath);
    dataFile = fileSystem.openRead(job.referenceFile);
    if (fileSystem.exists(temp)) fileSystem.remove(temp);
    out = fileSystem.createNew(temp);
  } catch (const std::exception&) {
    return {PatchResult::kOpenFailed, Refusal::kNone, {}};
  }

  try {
    // A module of another size would have its pieces cut at the wrong places.
    if (in->size() != job.seen.size) {
      out.reset();
      removeQuietly(fileSystem, temp);
      return refused(Refusal::kChanged);
    }
    writePlan(job, *in, *dataFile, *out);
    out->flush();
    out->close();
    out.reset();
    in.reset();
    dataFile.reset();
    fileSystem.setPermissions(temp, module.permissions);
    // Classic load order sorts by this time; keep it to the last nanosecond kept.
    fileSystem.setLastWrite(temp, module.lastWrite);
    if (snapshotOf(fileSystem, job.modulePath) != job.seen) {
      removeQuietly(fileSystem, temp);
      return refused(Refusal::kChanged);
    }
    fileSystem.replace(temp, job.modulePath);
  } catch (const std::exception& error) {
    out.reset();
    removeQuietly(fileSystem, temp);
    return {PatchResult::kPatchFailed, Refusal::kNone, error.what()};
  }
  try {
    fileSystem.flushFolder(folderOf(job.modulePath));
  } catch (const FileError&) {
    // The module is replaced already; the folder flush only hastens that to the disk.
  }
  return {};
}

PatchOutcome patchIndexed(const IndexedModule& module,
                          const std::function<bool()>& mayReplaceBackup) {
  PatchPlan plan;
  try {
    plan = planPatch(module.index, module.lvref);
  } catch (const PatchError& error) {
    return {PatchResult::kPatchFailed, Refusal::kNone, error.what()};
  }
  if (plan.refusal != Refusal::kNone) return refused(plan.refusal);
  if (module.fileSystem.exists(backupPath(module.modulePath)) && !mayReplaceBackup()) {
    return {PatchResult::kDeclined, Refusal::kNone, {}};
  }
  return patchModule({module.fileSystem, module.modulePath, module.referenceFile, module.lvref,
                      plan, module.seen});
}

OncePerRun::OncePerRun(FileSystem& fileSystem, std::span<const std::string> paths) {
  for (const std::string& path : paths) {
    try {
      identities_.emplace(path, fileSystem.status(path).identity);
    } catch (const FileError&) {
      // Nothing to tell this one apart by: it is not held back, and its re-index reports it.
    }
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
