/*
 * Keeps files as nodes in a map from path to shared node. An opened input or output shares the
 * node itself, not the path, so removing, replacing or overwriting the map entry leaves open files
 * working on the node they began with. Content, times, change count, identity and the hold flag
 * all live in the node and so move with it on a replace. There is no locking between threads.
 */
#include "support/memory_file_system.h"

namespace qs::test {

namespace {

using Node = MemoryFileSystem::Node;

// Reads straight from the shared node, so it also sees bytes written to that node after it was
// opened. A held input marks the node for as long as it lives.
class MemoryInput final : public InputFile {
 public:
  MemoryInput(std::string path, std::shared_ptr<Node> node, bool held = false)
      : path_(std::move(path)), node_(std::move(node)), held_(held) {
    if (held_) node_->held = true;
  }
  ~MemoryInput() override {
    // Only the input that took the hold gives it back; closing an ordinary reader of the same file
    // leaves the hold in place.
    if (held_) node_->held = false;
  }
  // A copy would clear the hold when destroyed while the first input still relied on it.
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;
  uint64_t size() const override { return node_->bytes.size(); }
  std::optional<FileIdentity> identity() const override { return FileIdentity{1, node_->identity}; }
  bool isHeld() const override { return held_; }
  void readAt(uint64_t offset, char* destination, size_t count) override {
    // Compared by subtraction because offset + count could overflow; the first test keeps the
    // subtraction from wrapping. In a file of 10 bytes, 3 bytes at offset 8 are refused, as only 2
    // are left, while 0 bytes at offset 10 are fine.
    if (offset > node_->bytes.size() || count > node_->bytes.size() - offset) {
      throw FileError(path_, "the file ends before the bytes asked for");
    }
    node_->bytes.copy(destination, count, static_cast<size_t>(offset));
  }

 private:
  std::string path_;
  std::shared_ptr<Node> node_;
  bool held_;
};

class MemoryOutput final : public OutputFile {
 public:
  // `now` is kept by reference, so a test that moves the clock between two writes sees the later
  // time on the second. The output must therefore not outlive the file system.
  MemoryOutput(std::string path, std::shared_ptr<Node> node, const FileTime& now)
      : path_(std::move(path)), node_(std::move(node)), now_(now) {}
  void write(std::string_view bytes) override { writeAt(node_->bytes.size(), bytes); }
  void writeAt(uint64_t offset, std::string_view bytes) override {
    if (closed_) throw FileError(path_, "written after it was closed");
    std::string& data = node_->bytes;
    // A write beyond the end fills the gap with zero bytes, as a sparse file reads.
    if (offset > data.size()) data.resize(static_cast<size_t>(offset), '\0');
    // Replaces what overlaps and lets the rest extend the file: 5 bytes at offset 8 of 10 replace
    // the last 2 and give 13 bytes. At the very end nothing overlaps and it is a plain append.
    data.replace(static_cast<size_t>(offset), std::min(bytes.size(), data.size() - offset), bytes);
    node_->lastWrite = now_;
    ++node_->changes;
  }
  uint64_t size() const override { return node_->bytes.size(); }
  std::optional<FileIdentity> identity() const override { return FileIdentity{1, node_->identity}; }
  // The bytes are in the node as soon as they are written, so this checks only the order of calls.
  void flush() override {
    if (closed_) throw FileError(path_, "flushed after it was closed");
  }
  void close() override { closed_ = true; }

 private:
  std::string path_;
  std::shared_ptr<Node> node_;
  const FileTime& now_;
  bool closed_ = false;
};

[[noreturn]] void missing(const std::string& path) {
  throw FileError(path, "No such file or directory");
}

}  // namespace

// Makes a new node with a new identity even when the path is taken. Inputs open on the former node
// keep reading the old content.
void MemoryFileSystem::put(const std::string& path, std::string bytes, FileTime lastWrite,
                           uint32_t permissions) {
  auto created = std::make_shared<Node>();
  created->bytes = std::move(bytes);
  created->lastWrite = lastWrite;
  created->permissions = permissions;
  created->identity = nextIdentity_++;
  files_[path] = std::move(created);
}

std::optional<std::string> MemoryFileSystem::bytes(const std::string& path) const {
  const auto found = files_.find(path);
  if (found == files_.end()) return std::nullopt;
  return found->second->bytes;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> all;
  for (const auto& [path, file] : files_) all.push_back(path);
  return all;
}

// For calls that need an existing file; the reference holds as long as some entry or open file
// keeps the node.
MemoryFileSystem::Node& MemoryFileSystem::node(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end()) missing(path);
  return *found->second;
}

std::unique_ptr<InputFile> MemoryFileSystem::openRead(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end()) missing(path);
  return std::make_unique<MemoryInput>(path, found->second);
}

std::unique_ptr<InputFile> MemoryFileSystem::openHeld(const std::string& path) {
  const auto found = files_.find(path);
  if (found == files_.end()) missing(path);
  // Tested before the hold flag, so without locks two callers can both open the file, and isHeld
  // tells each of them that it holds nothing.
  if (refusesLocks) return std::make_unique<MemoryInput>(path, found->second);
  if (found->second->held) throw FileBusy(path, "another program is patching it.");
  return std::make_unique<MemoryInput>(path, found->second, true);
}

// `folder` is matched as a plain prefix and has to end with its slash: for "Data/", the key
// "Data/X.esp" gives "X.esp", and "Data/a/b" is left out because another slash follows.
std::vector<std::string> MemoryFileSystem::list(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& [path, file] : files_) {
    if (path.size() > folder.size() && path.starts_with(folder) &&
        path.find('/', folder.size()) == std::string::npos) {
      names.push_back(path.substr(folder.size()));
    }
  }
  return names;
}

std::unique_ptr<OutputFile> MemoryFileSystem::createNew(const std::string& path) {
  // Never opens an existing file, so a caller can pick another name when this one is taken.
  if (files_.count(path) != 0) throw NameTaken(path, "File exists");
  put(path, std::string(), now);
  return std::make_unique<MemoryOutput>(path, files_[path], now);
}

bool MemoryFileSystem::exists(const std::string& path) {
  return files_.count(path) != 0;
}

FileStatus MemoryFileSystem::status(const std::string& path) {
  const Node& file = node(path);
  FileStatus status;
  status.size = file.bytes.size();
  status.lastWrite = file.lastWrite;
  status.lastAccess = file.lastAccess;
  // The change count serves as the time, so two changes differ even while `now` stands still.
  status.statusChange = {static_cast<int64_t>(file.changes), 0};
  status.permissions = file.permissions;
  status.identity = {1, file.identity};
  status.linkCount = 1;
  return status;
}

void MemoryFileSystem::remove(const std::string& path) {
  if (files_.erase(path) == 0) missing(path);
}

void MemoryFileSystem::replace(const std::string& from, const std::string& to) {
  const auto found = files_.find(from);
  if (found == files_.end()) missing(from);
  // The pointer is copied before the erase, which would otherwise destroy the node and leave
  // `found` dangling. The file keeps its identity under the new name, and replacing a path with
  // itself leaves it in place.
  std::shared_ptr<Node> moved = found->second;
  files_.erase(found);
  files_[to] = std::move(moved);
}

void MemoryFileSystem::setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) {
  Node& file = node(path);
  file.lastAccess = lastAccess;
  file.lastWrite = lastWrite;
  ++file.changes;
}

void MemoryFileSystem::setPermissions(const std::string& path, uint32_t permissions) {
  Node& file = node(path);
  file.permissions = permissions;
  ++file.changes;
}

// Nothing has to reach a disk; the count lets a test see that the caller asked for it.
void MemoryFileSystem::flushFolder(const std::string&) {
  ++folderFlushes;
}

}  // namespace qs::test
