#pragma once
// The temporary files of a run (the rewrite's, the backup's, a restore's): created exclusively
// beside the module under a name of their own, and touched only while they are still the
// files created. Naming: see temporaryOwner in rewriter.h.

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qs {

inline constexpr size_t kTemporaryRandomDigits = 16;
// Fewer where the module's name is long: the whole name must fit in a folder entry.
inline constexpr size_t kTemporaryFewestDigits = 8;
inline constexpr std::string_view kTemporaryEnd = ".tmp";
// The longest file name the file systems keep (bytes on POSIX, 255 characters on Windows).
inline constexpr size_t kLongestFileName = 255;

// What a temporary file of the module named `moduleName` starts with: the name itself, or
// where even the fewest digits would not fit behind it, a short name of its own (".qs" and
// a hash of the name), which the leftover sweep maps back.
std::string temporaryStem(std::string_view moduleName, std::string_view kind);

// Removes `path`; used where another failure is already being reported, or nothing is
// left to undo.
void removeQuietly(FileSystem& fileSystem, const std::string& path);

class OwnTemporary {
 public:
  // Creates the folder of `target`, temporaryStem, "." + random + "." + kind + ".tmp"; throws
  // FileError.
  OwnTemporary(FileSystem& fileSystem, const std::string& target, std::string_view kind);
  OwnTemporary(const OwnTemporary&) = delete;
  OwnTemporary& operator=(const OwnTemporary&) = delete;
  // Removes the file unless it was moved, and only while it is still the one created.
  ~OwnTemporary();

  OutputFile& file() { return *file_; }
  const std::string& path() const { return path_; }

  // The owner (where the run may give it; else the group where it may), permission bits and
  // times of `like`. Throws FileError when the file system did not keep the last-write time,
  // on which the load order rests.
  void takeAttributes(const FileStatus& like);
  // Moves it over `to` in one step.
  void moveOver(const std::string& to);

 private:
  void check();

  FileSystem& fileSystem_;
  std::string path_;
  std::unique_ptr<OutputFile> file_;
  FileIdentity identity_;
  bool moved_ = false;
};

}  // namespace qs
