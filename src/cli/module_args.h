#pragma once
// The arguments that the module verbs (scan, patch) share: options first, then module
// paths, a folder standing for its .esp and .ess files. An option is one row of the
// table in module_args.cpp; a verb reads what it needs from ModuleArgs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/escape.h"
#include "cli/verbs.h"
#include "control/openmw_config.h"
#include "module/tables.h"
#include "platform/code_page.h"

namespace qs::cli {

struct ModuleArgs {
  std::string referenceFile;  // --ref FILE; else the services' QSScripts.dat
  bool active = false;        // --active: the game's active plugins come first
  // --prefix DIR: the game of that Wine prefix alone; --game DIR: that game folder, no prefix
  // at all. Each implies --active.
  std::string prefix;
  std::string gameFolder;
  // --mo2 INSTANCE [--profile NAME]: the active plugins of a Mod Organizer 2 profile (the
  // instance's selected one by default), each in the mod folder where it lives.
  std::string mo2Instance;
  std::string mo2Profile;
  bool yes = false;    // --yes: patch replaces existing backups unasked
  bool books = false;  // --books: scan tells what becomes of each book
  // --encoding win1250|win1251|win1252: the code page of Morrowind.ini's plugin names, in
  // place of the one the registry gives
  std::optional<CodePage> encoding;
  std::vector<std::string> modules;     // the paths, each folder expanded, in the order given
  std::vector<std::string> badFolders;  // folders that could not be listed (said on err)
  // patch: paths given by name that are no plugin or saved game by their extension (a
  // master, a backup): never opened, only reported
  std::vector<std::string> skipped;

  // --openmw: the open engine's plugins, after --active's; --openmw-config FILE implies it.
  // A configuration not found counts as a folder that could not be listed.
  bool openMw = false;
  std::string openMwConfig;

  // The load lists the modules came from, for the check of the master a patch adds: the game's
  // install folder and the plugins --active took from it; the open engine's configuration and
  // the plugins --openmw took from it.
  std::string gameInstall;
  std::vector<std::string> gameListed;
  std::optional<OpenMwConfig> openMwList;
  std::vector<std::string> openMwListed;
};

// Parses the arguments of `verb`. On a usage error writes the reason and `usage` to io.err and
// returns nothing. "--" ends the options; "--ref=FILE" is the same as "--ref FILE". With --active
// the modules begin with the game's active plugins as "Open Active Plugins" finds them, their
// names read in the --encoding code page or the registry's; throws RegistryError when the
// registry's install folder is not text. With --openmw the plugins of the open engine's content
// list follow, in load order. The lists' order is set to the game's code page: --encoding's,
// else the prefix's, else (with --openmw) the content list's encoding=, else 1252.
std::optional<ModuleArgs> parseModuleArgs(std::string_view verb, Args args, std::string_view usage,
                                          Streams& io, const Services& services);

// Whether patch takes a path given by name: its extension is one that a source of modules
// takes (".esp", ".ess", or OpenMW's ".omwaddon"; A-Z folded).
bool isPatchableName(std::string_view path);

// The entries of `folder` that are not folders and whose names end in ".esp" or ".ess"
// (A-Z folded), in the order of a folder search (entryNameLess). Throws FileError when
// the folder cannot be listed.
std::vector<std::string> modulesInFolder(const std::string& folder, const Services& services);

// Loads lvref from `path`; false, said on io.err, when it cannot be opened.
bool loadReferenceTable(const std::string& path, RefTable& lvref, Streams& io,
                        const Services& services);

}  // namespace qs::cli
