#pragma once
// The platform services the verbs use, handed in as the form gets its own, so that the
// verbs run on any file system, registry and folder search (tests pass in-memory or
// fault-injecting ones and never touch the process's environment).

#include <string>
#include <string_view>
#include <vector>

#include "control/openmw_places.h"

namespace qs {
class FileSystem;
class Registry;
}  // namespace qs

namespace qs::cli {

// The search of a folder by wildcard pattern that Populate makes (findEntries).
class FolderSearch {
 public:
  virtual ~FolderSearch() = default;
  virtual bool isFolder(const std::string& path) = 0;
  // The names of the entries of `folder` that match `pattern`, in entryNameLess order.
  // Throws FileError when the folder cannot be listed.
  virtual std::vector<std::string> find(const std::string& folder, std::string_view pattern) = 0;
};

struct Services {
  FileSystem& fileSystem;
  Registry& registry;
  FolderSearch& folders;
  std::string referenceFile;  // the default script reference file, QSScripts.dat
  std::vector<OpenMwInstall> openMwInstalls = {};  // where --openmw looks, first found wins
};

// The machine's own: its files, its registry (or a Wine prefix's), QSScripts.dat beside
// the program, the open engine's configurations of the user's home.
Services systemServices();

}  // namespace qs::cli
