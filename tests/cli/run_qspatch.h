#pragma once
// Runs qspatch in-process on string streams, as a test sees a run at the terminal, over
// the machine's services or over a file system held in memory.

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "platform/entry_search.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "support/fake_registry.h"
#include "support/memory_file_system.h"
#include "support/memory_folder_search.h"

namespace qs::test {

using Lines = std::vector<std::string>;

inline Lines linesOf(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct QspatchRun {
  int status;
  std::string out;
  std::string err;
  Lines lines() const { return linesOf(out); }
};

// `typed`: what the user types, when standard input is a terminal; none means no terminal.
inline QspatchRun runQspatch(const std::vector<std::string>& args, const cli::Services& services,
                             const std::optional<std::string>& typed = std::nullopt) {
  std::istringstream in(typed.value_or(""));
  std::ostringstream out;
  std::ostringstream err;
  cli::Streams io{in, out, err, typed.has_value()};
  const int status = cli::run(args, io, services);
  return {status, out.str(), err.str()};
}

inline QspatchRun runQspatch(const std::vector<std::string>& args,
                             const std::optional<std::string>& typed = std::nullopt) {
  return runQspatch(args, cli::systemServices(), typed);
}

// This machine's services with a test's own registry, reference file and engine places.
inline cli::Services onThisMachine(Registry& registry, std::string referenceFile,
                                   std::vector<OpenMwInstall> openMwInstalls = {}) {
  return {systemFileSystem(), registry, std::move(referenceFile), std::move(openMwInstalls)};
}

// `name` in `folder` as qspatch joins them when it expands a folder.
inline std::string inFolder(std::string_view folder, std::string_view name) {
  return std::string(folder) + kPathSeparator + std::string(name);
}

// Everything a verb touches, in memory: files, registry, folders, "/QSScripts.dat".
struct MemoryMachine {
  MemoryFileSystem files;
  FakeRegistry registry;
  MemoryFolderSearch folders{files};
  FileSystem* fileSystem = &files;  // what the verbs use (a FaultyFileSystem over `files`)

  cli::Services services() {
    return {.fileSystem = *fileSystem,
            .registry = registry,
            .referenceFile = "/QSScripts.dat",
            .folders = folders};
  }
  QspatchRun run(const std::vector<std::string>& args,
                 const std::optional<std::string>& typed = std::nullopt) {
    return runQspatch(args, services(), typed);
  }
};

}  // namespace qs::test
