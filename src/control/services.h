#pragma once
// Everything the core asks of the machine, handed in to the form and to qspatch alike: its
// files, its registry (or a Wine prefix's), the search of its folders, its settings-file
// reader and its path-case lookup, where QSScripts.dat and the open engine's
// configurations lie. systemServices() makes the machine's own; tests hand in memory or
// faulty ones and never touch the process's environment.

#include <string>
#include <vector>

#include "control/openmw_places.h"
#include "platform/entry_search.h"
#include "platform/file_system.h"
#include "platform/path_case.h"
#include "platform/registry.h"
#include "platform/settings_section.h"

namespace qs {

struct Services {
  FileSystem& fileSystem;
  Registry& registry;
  std::string referenceFile;  // the default script reference file, QSScripts.dat
  // Where the open engine's content list is looked for, first found wins.
  std::vector<OpenMwInstall> openMwInstalls = {};
  // Unless a test gives its own, the machine's.
  FolderSearch& folders = systemFolderSearch();
  SettingsFiles& settingsFiles = systemSettingsFiles();
  PathCase& pathCase = systemPathCase();
};

// The machine's own: its files (the window on Windows reads them unmapped), its registry,
// QSScripts.dat beside the program, the open engine's configurations of the user's home.
Services systemServices(FileSystem& fileSystem = systemFileSystem());

}  // namespace qs
