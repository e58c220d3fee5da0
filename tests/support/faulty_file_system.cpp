/*
 * Stands between the code under test and a real file system: a counted call is first recorded as a
 * step, which may throw, and only then handed on. Opened files come back wrapped, and the wrappers
 * report to the same FaultyFileSystem, so steps and written bytes run in one sequence across all
 * files. The wrappers hold a reference to it, so it must outlive them. Queries on an open file,
 * such as its size or identity, and resolveLinks pass through uncounted.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

namespace qs::test {

namespace {

class FaultyInput final : public InputFile {
 public:
  FaultyInput(FaultyFileSystem& owner, std::string path, std::unique_ptr<InputFile> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}
  uint64_t size() const override { return inner_->size(); }
  std::optional<FileIdentity> identity() const override { return inner_->identity(); }
  bool blocksReplace() const override { return inner_->blocksReplace(); }
  bool isHeld() const override { return inner_->isHeld(); }
  void readAt(uint64_t offset, char* destination, size_t count) override {
    // The step comes first, so an injected failure leaves the destination buffer untouched.
    owner_.step(FileOp::kRead, path_, count);
    inner_->readAt(offset, destination, count);
  }

 private:
  FaultyFileSystem& owner_;
  std::string path_;
  std::unique_ptr<InputFile> inner_;
};

class FaultyOutput final : public OutputFile {
 public:
  FaultyOutput(FaultyFileSystem& owner, std::string path, std::unique_ptr<OutputFile> inner)
      : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}
  // Both kinds of write go through put; no offset means append.
  void write(std::string_view bytes) override { put(bytes, std::nullopt); }
  void writeAt(uint64_t offset, std::string_view bytes) override { put(bytes, offset); }
  uint64_t size() const override { return inner_->size(); }
  std::optional<FileIdentity> identity() const override { return inner_->identity(); }
  void flush() override {
    owner_.step(FileOp::kFlush, path_);
    inner_->flush();
  }
  void close() override {
    owner_.step(FileOp::kClose, path_);
    inner_->close();
  }

 private:
  // Writes as much as the byte limit allows, then fails if that was not everything. With a limit
  // of 100 and 90 bytes written, a write of 30 puts 10 bytes in the file, brings the total to 100
  // and throws; the next write of 5 puts in nothing and throws. An empty write passes even at the
  // limit.
  void put(std::string_view bytes, std::optional<uint64_t> offset) {
    owner_.step(FileOp::kWrite, path_, bytes.size());
    const uint64_t allowed = owner_.writable(bytes.size());
    const std::string_view part = bytes.substr(0, static_cast<size_t>(allowed));
    if (!part.empty()) {
      if (offset) {
        inner_->writeAt(*offset, part);
      } else {
        inner_->write(part);
      }
      // Counted after the inner write returns, so a write that the inner file itself refuses adds
      // nothing to the total.
      owner_.countWritten(part.size());
    }
    if (allowed < bytes.size()) owner_.fail(path_, "No space left on device");
  }

  FaultyFileSystem& owner_;
  std::string path_;
  std::unique_ptr<OutputFile> inner_;
};

}  // namespace

bool isOp(const FileStep& step, std::initializer_list<FileOp> ops) {
  return std::find(ops.begin(), ops.end(), step.op) != ops.end();
}

// Counts injected failures only; errors thrown by the inner file system do not come through here.
void FaultyFileSystem::fail(const std::string& path, const char* reason) {
  ++failures;
  throw FileError(path, reason);
}

void FaultyFileSystem::step(FileOp op, const std::string& path, uint64_t bytes,
                            const std::string& to) {
  // The number is the position the step is about to take in `steps`, so the first one is 1.
  FileStep next{steps.size() + 1, op, path, to, bytes};
  // Runs while the step is still missing from `steps`; a child that ends or blocks here has not
  // carried the step out.
  if (beforeStep) beforeStep(next);
  // Recorded before the decision to fail, so a failed step keeps its number and a retry gets the
  // next one. failWhen is not asked when failAtStep already matches.
  steps.push_back(next);
  if ((failAtStep && *failAtStep == next.number) || (failWhen && failWhen(next))) fail(path);
}

uint64_t FaultyFileSystem::writable(uint64_t count) const {
  if (!failAfterBytes) return count;
  // Also keeps the subtraction below from wrapping around once the limit is reached.
  if (bytesWritten >= *failAfterBytes) return 0;
  return std::min(count, *failAfterBytes - bytesWritten);
}

std::unique_ptr<InputFile> FaultyFileSystem::openRead(const std::string& path) {
  step(FileOp::kOpenRead, path);
  // The inner file is opened only after the step has passed, so an injected failure leaves nothing
  // open or, in createNew, created.
  return std::make_unique<FaultyInput>(*this, path, inner_.openRead(path));
}

std::unique_ptr<InputFile> FaultyFileSystem::openHeld(const std::string& path) {
  step(FileOp::kOpenRead, path);
  return std::make_unique<FaultyInput>(*this, path, inner_.openHeld(path));
}

std::unique_ptr<OutputFile> FaultyFileSystem::createNew(const std::string& path) {
  step(FileOp::kCreateNew, path);
  return std::make_unique<FaultyOutput>(*this, path, inner_.createNew(path));
}

bool FaultyFileSystem::exists(const std::string& path) {
  step(FileOp::kExists, path);
  return inner_.exists(path);
}

FileStatus FaultyFileSystem::status(const std::string& path) {
  step(FileOp::kStatus, path);
  return inner_.status(path);
}

void FaultyFileSystem::remove(const std::string& path) {
  step(FileOp::kRemove, path);
  inner_.remove(path);
}

void FaultyFileSystem::replace(const std::string& from, const std::string& to) {
  // The 0 stands for the byte count, which a replace does not have, so that the target can follow
  // it.
  step(FileOp::kReplace, from, 0, to);
  inner_.replace(from, to);
}

void FaultyFileSystem::setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) {
  // One step for both times, recorded under the name of the write time.
  step(FileOp::kSetLastWrite, path);
  inner_.setTimes(path, lastAccess, lastWrite);
}

void FaultyFileSystem::setPermissions(const std::string& path, uint32_t permissions) {
  step(FileOp::kSetPermissions, path);
  inner_.setPermissions(path, permissions);
}

void FaultyFileSystem::flushFolder(const std::string& folder) {
  step(FileOp::kFlushFolder, folder);
  inner_.flushFolder(folder);
}

void FaultyFileSystem::setOwner(const std::string& path, uint32_t owner, uint32_t group) {
  step(FileOp::kSetOwner, path);
  inner_.setOwner(path, owner, group);
}

std::vector<std::string> FaultyFileSystem::list(const std::string& folder) {
  step(FileOp::kList, folder);
  return inner_.list(folder);
}

std::string FaultyFileSystem::resolveLinks(const std::string& path) {
  return inner_.resolveLinks(path);
}

}  // namespace qs::test
