/*
 * Forwards file system calls to an inner one and kills the process at a chosen step or written
 * byte. Opened files come back wrapped, and the wrappers report to the same owner, so steps and
 * byte totals run across all open files. A step is counted before its call is forwarded, so a kill
 * at step N leaves the effects of the N - 1 steps before it and nothing of its own. The wrappers
 * keep a reference to the owner, which must outlive them.
 */
#include "killing_file_system.h"

#include <csignal>
#include <string_view>

namespace qs::test {

namespace {

// SIGKILL cannot be caught, so no destructor or exit handler runs to tidy up the files.
[[noreturn]] void die() {
  std::raise(SIGKILL);
  std::abort();  // not reached
}

class KillingInput final : public InputFile {
 public:
  KillingInput(KillingFileSystem& owner, std::unique_ptr<InputFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  // The plain queries on an open file take no step; adding one would shift the number of every
  // later step.
  uint64_t size() const override { return inner_->size(); }
  std::optional<FileIdentity> identity() const override { return inner_->identity(); }
  bool blocksReplace() const override { return inner_->blocksReplace(); }
  bool isHeld() const override { return inner_->isHeld(); }
  void readAt(uint64_t offset, char* destination, size_t count) override {
    owner_.step();
    inner_->readAt(offset, destination, count);
    // Added after the read, so one that throws counts as a step but adds no bytes.
    owner_.bytesRead += count;
  }
  InputFile& inner() { return *inner_; }
  SharedBytes map() override {
    owner_.step();
    SharedBytes bytes = inner_->map();
    if (bytes) owner_.bytesMapped += bytes->size();
    return bytes;
  }

 private:
  KillingFileSystem& owner_;
  std::unique_ptr<InputFile> inner_;
};

class KillingOutput final : public OutputFile {
 public:
  KillingOutput(KillingFileSystem& owner, std::unique_ptr<OutputFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  void write(std::string_view bytes) override {
    owner_.step();
    const uint64_t allowed = owner_.writable(bytes.size());
    // With killAtByte 10 and 8 bytes written, a write of 5 gets 2: those reach the file, the total
    // becomes 10, and the second writable call ends the process. The full write below is therefore
    // never reached after a partial one.
    if (allowed < bytes.size()) {
      inner_->write(bytes.substr(0, allowed));
      owner_.written(allowed);
      owner_.writable(bytes.size() - allowed);  // kills
    }
    inner_->write(bytes);
    owner_.written(bytes.size());
  }
  void writeAt(uint64_t offset, std::string_view bytes) override {
    owner_.step();
    const uint64_t allowed = owner_.writable(bytes.size());
    if (allowed < bytes.size()) {
      inner_->writeAt(offset, bytes.substr(0, allowed));
      owner_.written(allowed);
      owner_.writable(bytes.size() - allowed);
    }
    inner_->writeAt(offset, bytes);
    owner_.written(bytes.size());
  }
  uint64_t size() const override { return inner_->size(); }
  std::optional<FileIdentity> identity() const override { return inner_->identity(); }
  // One step; a kill at a byte count takes the caller's copy, whose writes it counts.
  bool copyAllFrom(InputFile& from) override {
    auto* input = dynamic_cast<KillingInput*>(&from);
    // Returns before the step, so a refused copy leaves the numbering alone.
    if (input == nullptr || owner_.killAtByte) return false;
    owner_.step();
    // The inner file gets the unwrapped input, not this wrapper.
    if (!inner_->copyAllFrom(input->inner())) return false;
    owner_.written(inner_->size());
    return true;
  }
  void flush() override {
    // Counted even when the flush is skipped, so step numbers agree for both settings of
    // flushToDisk.
    owner_.step();
    if (owner_.flushToDisk) inner_->flush();
  }
  void close() override {
    owner_.step();
    inner_->close();
  }

 private:
  KillingFileSystem& owner_;
  std::unique_ptr<OutputFile> inner_;
};

}  // namespace

void KillingFileSystem::step() {
  ++steps;
  if (killAtStep && steps >= *killAtStep) die();
}

uint64_t KillingFileSystem::writable(uint64_t count) {
  if (!killAtByte) return count;
  // Also keeps the subtraction below from wrapping. A write that ends exactly on the limit
  // completes; the next one, even an empty one, dies here.
  if (bytesWritten >= *killAtByte) die();
  const uint64_t left = *killAtByte - bytesWritten;
  return count < left ? count : left;
}

void KillingFileSystem::written(uint64_t count) {
  bytesWritten += count;
}

std::unique_ptr<InputFile> KillingFileSystem::openRead(const std::string& path) {
  step();
  return std::make_unique<KillingInput>(*this, inner_.openRead(path));
}

std::unique_ptr<InputFile> KillingFileSystem::openHeld(const std::string& path) {
  step();
  return std::make_unique<KillingInput>(*this, inner_.openHeld(path));
}

std::unique_ptr<OutputFile> KillingFileSystem::createNew(const std::string& path) {
  step();
  return std::make_unique<KillingOutput>(*this, inner_.createNew(path));
}

bool KillingFileSystem::exists(const std::string& path) {
  step();
  return inner_.exists(path);
}

FileStatus KillingFileSystem::status(const std::string& path) {
  step();
  return inner_.status(path);
}

void KillingFileSystem::remove(const std::string& path) {
  step();
  inner_.remove(path);
}

void KillingFileSystem::replace(const std::string& from, const std::string& to) {
  // A kill here leaves both paths as they were, since the inner replace has not begun.
  step();
  inner_.replace(from, to);
}

void KillingFileSystem::setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) {
  step();
  inner_.setTimes(path, lastAccess, lastWrite);
}

void KillingFileSystem::setPermissions(const std::string& path, uint32_t permissions) {
  step();
  inner_.setPermissions(path, permissions);
}

void KillingFileSystem::flushFolder(const std::string& folder) {
  step();
  if (flushToDisk) inner_.flushFolder(folder);
}

}  // namespace qs::test

namespace qs::test {

void KillingFileSystem::setOwner(const std::string& path, uint32_t owner, uint32_t group) {
  step();
  inner_.setOwner(path, owner, group);
}

// Lookups that change nothing are steps too, so a kill can fall between a lookup and the change
// that follows it.
std::vector<std::string> KillingFileSystem::list(const std::string& folder) {
  step();
  return inner_.list(folder);
}

std::string KillingFileSystem::resolveLinks(const std::string& path) {
  step();
  return inner_.resolveLinks(path);
}

}  // namespace qs::test
