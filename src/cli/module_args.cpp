#include "cli/module_args.h"

#include <filesystem>
#include <iostream>

#include "control/active_plugins.h"
#include "control/mod_organizer.h"
#include "control/openmw_config.h"
#include "control/openmw_places.h"
#include "module/record_access.h"
#include "module/reference_file.h"
#include "platform/ansi_order.h"
#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/wine_registry.h"

namespace qs::cli {

namespace {

// apply is a plain function pointer, so the lambdas in the table can capture nothing and have no
// way to report a bad value; parseModuleArgs has to look at the result afterwards.
struct Option {
  std::string_view name;
  bool takesValue;
  void (*apply)(ModuleArgs& parsed, std::string_view value);
  std::string_view onlyFor = {};  // the one verb that takes it; empty: every module verb
};

constexpr Option kOptions[] = {
    {"--ref", true, [](ModuleArgs& parsed, std::string_view file) { parsed.referenceFile = file; }},
    {"--active", false, [](ModuleArgs& parsed, std::string_view) { parsed.active = true; }},
    {"--prefix", true,
     [](ModuleArgs& parsed, std::string_view folder) {
       parsed.active = true;
       parsed.prefix = folder;
     }},
    {"--mo2", true,
     [](ModuleArgs& parsed, std::string_view folder) { parsed.mo2Instance = folder; }},
    {"--profile", true,
     [](ModuleArgs& parsed, std::string_view name) { parsed.mo2Profile = name; }},
    {"--game", true,
     [](ModuleArgs& parsed, std::string_view folder) {
       parsed.active = true;
       parsed.gameFolder = folder;
     }},
    {"--yes", false, [](ModuleArgs& parsed, std::string_view) { parsed.yes = true; }},
    {"--openmw", false, [](ModuleArgs& parsed, std::string_view) { parsed.openMw = true; }},
    {"--openmw-config", true,
     [](ModuleArgs& parsed, std::string_view file) {
       parsed.openMw = true;
       parsed.openMwConfig = file;
     }},
    {"--books", false, [](ModuleArgs& parsed, std::string_view) { parsed.books = true; }, "scan"},
    {"--encoding", true,
     [](ModuleArgs& parsed, std::string_view name) { parsed.encoding = codePageNamed(name); }},
};

// An option that belongs to another verb is treated as not found, so "patch --books" gets the same
// "unknown option" message as a misspelt one.
const Option* findOption(std::string_view name, std::string_view verb) {
  for (const Option& option : kOptions) {
    if (option.name == name && (option.onlyFor.empty() || option.onlyFor == verb)) return &option;
  }
  return nullptr;
}

bool isModuleName(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view extension = name.substr(name.size() - 4);
  return sameText(extension, ".esp") || sameText(extension, ".ess");
}

std::optional<ModuleArgs> usageError(std::string_view reason, std::string_view usage, Streams& io) {
  io.err << "qspatch: " << reason << '\n' << usage;
  return std::nullopt;
}

void addPath(std::string_view verb, ModuleArgs& parsed, const std::string& path, Streams& io,
             const Services& services) {
  if (!services.folders.isFolder(path)) {
    // The verbs that only read take any module; whatever it is, the check reports it if it
    // cannot be opened.
    if (verb == "patch" && !isPatchableName(path)) {
      parsed.skipped.push_back(path);
    } else {
      parsed.modules.push_back(path);
    }
    return;
  }
  try {
    for (std::string& module : modulesInFolder(path, services)) {
      parsed.modules.push_back(std::move(module));
    }
  } catch (const FileError& failure) {
    io.err << "qspatch: cannot list " << escaped(path) << ": " << escaped(failure.reason()) << '\n';
    parsed.badFolders.push_back(path);
  }
}

// A list that cannot be read is said on err and counts as a folder that could not be listed,
// so the run ends with the status of a file that could not be read, not as one that found
// nothing to do.
void listUnreadable(ModuleArgs& parsed, Streams& io, const std::string& what,
                    const std::string& reason) {
  io.err << "qspatch: cannot read " << escaped(what) << ": " << escaped(reason) << '\n';
  parsed.badFolders.push_back(what);
}

// Whether `file` can be read; when not, said as above. The configuration reader itself skips
// such a file, as the engine does not.
bool readable(ModuleArgs& parsed, Streams& io, const Services& services, const std::string& file) {
  try {
    return services.fileSystem.openRead(file) != nullptr;
  } catch (const FileError& failure) {
    listUnreadable(parsed, io, file, failure.reason());
    return false;
  }
}

// Listed plugins that do not exist are kept, as the form keeps them; the check reports them.
void addActivePlugins(ModuleArgs& parsed, Streams& io, const Services& services) {
  std::optional<WineRegistry> named;
  Registry& registry = parsed.prefix.empty() ? services.registry : named.emplace(parsed.prefix);
  const std::optional<std::string> installPath =
      parsed.gameFolder.empty() ? registry.installedPath() : parsed.gameFolder;
  if (!installPath || installPath->empty()) {
    // The window would read the root's Morrowind.ini here; a run must not pass for one that
    // found the game and nothing to do.
    io.err << "qspatch: no game install found";
    const std::vector<std::string> places =
        parsed.prefix.empty() ? registry.placesLooked() : std::vector<std::string>{parsed.prefix};
    for (size_t i = 0; i < places.size(); ++i) {
      io.err << (i == 0 ? "; looked in " : ", ") << escaped(places[i]);
    }
    io.err << " (--prefix DIR or --game DIR names one)\n";
    parsed.badFolders.emplace_back("Morrowind.ini");
    return;
  }
  std::vector<std::string> lines;
  try {
    lines = gameFilesLines(services.fileSystem, *installPath, services.pathCase);
  } catch (const FileError& failure) {
    listUnreadable(parsed, io, joinPath(*installPath, "Morrowind.ini"), failure.reason());
    return;
  }
  // A game folder named alone has no prefix whose code page would count.
  const CodePage codePage = !parsed.gameFolder.empty() && parsed.prefix.empty()
                                ? kDefaultCodePage
                                : gameCodePage(registry);
  parsed.modules =
      activePluginPaths(*installPath, lines, parsed.encoding.value_or(codePage), services.pathCase);
  parsed.gameInstall = *installPath;
  parsed.gameListed = parsed.modules;
}

void takeOpenMwPlugins(ModuleArgs& parsed, const OpenMwConfig& config) {
  parsed.openMwListed = openMwPluginPaths(config);
  parsed.modules.insert(parsed.modules.end(), parsed.openMwListed.begin(),
                        parsed.openMwListed.end());
  parsed.openMwList = config;
}

// The instance named by its folder, its ModOrganizer.ini, or (on Windows) its name under
// %LOCALAPPDATA%\ModOrganizer, where Mod Organizer keeps the instances that are not portable.
std::string mo2InstanceFolder(const std::string& named, const Services& services) {
  if (services.fileSystem.exists(named)) return named;
  const std::string local = localAppDataFolder();
  if (!local.empty()) {
    const std::string folder = joinPath(joinPath(local, "ModOrganizer"), named);
    if (services.fileSystem.exists(folder)) return folder;
  }
  return named;
}

// As --active's, from the profile: a plugin no folder holds is kept for the check to report.
void addMo2Plugins(ModuleArgs& parsed, Streams& io, const Services& services) {
  const std::string folder = mo2InstanceFolder(parsed.mo2Instance, services);
  Mo2Instance instance;
  try {
    instance = readMo2Instance(services.fileSystem, folder);
  } catch (const FileError& failure) {
    io.err << "qspatch: cannot read the Mod Organizer instance " << escaped(failure.what()) << '\n';
    parsed.badFolders.push_back(folder);
    return;
  }
  const std::string profile =
      parsed.mo2Profile.empty() ? instance.selectedProfile : parsed.mo2Profile;
  try {
    std::vector<std::string> paths = mo2PluginPaths(services.fileSystem, instance, profile,
                                                    parsed.encoding.value_or(kDefaultCodePage));
    for (std::string& path : paths) parsed.modules.push_back(std::move(path));
  } catch (const FileError& failure) {
    io.err << "qspatch: cannot read the profile's list " << escaped(failure.what()) << '\n';
    parsed.badFolders.push_back(folder);
  }
}

// Plugins the content list names but no data folder holds are kept; the check reports them.
void addOpenMwPlugins(ModuleArgs& parsed, Streams& io, const Services& services) {
  if (!parsed.openMwConfig.empty()) {
    if (!services.fileSystem.exists(parsed.openMwConfig)) {
      io.err << "qspatch: cannot open " << escaped(parsed.openMwConfig) << '\n';
      parsed.badFolders.push_back(parsed.openMwConfig);
      return;
    }
    if (!readable(parsed, io, services, parsed.openMwConfig)) return;
    const std::optional<OpenMwConfig> config =
        readOpenMwConfigFile(services.fileSystem, parsed.openMwConfig, services.openMwInstalls);
    takeOpenMwPlugins(parsed, *config);
    return;
  }
  const OpenMwInstall* install = firstOpenMwInstall(services.fileSystem, services.openMwInstalls);
  if (install == nullptr) {
    io.err << "qspatch: no OpenMW configuration found; looked for";
    for (const OpenMwInstall& place : services.openMwInstalls) {
      io.err << ' ' << escaped(place.userConfig);
    }
    io.err << '\n';
    parsed.badFolders.emplace_back("openmw.cfg");
    return;
  }
  // A global file that is missing is no fault (many installs have none); one that is there
  // and cannot be read would change the list.
  const bool global = install->globalConfig.empty() ||
                      !services.fileSystem.exists(install->globalConfig) ||
                      readable(parsed, io, services, install->globalConfig);
  if (!readable(parsed, io, services, install->userConfig) || !global) return;
  const std::optional<OpenMwConfig> config =
      readOpenMwInstall(services.fileSystem, services.openMwInstalls);
  takeOpenMwPlugins(parsed, *config);
}

}  // namespace

std::optional<ModuleArgs> parseModuleArgs(std::string_view verb, Args args, std::string_view usage,
                                          Streams& io, const Services& services) {
  ModuleArgs parsed;
  parsed.referenceFile = services.referenceFile;
  std::vector<std::string> paths;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const Option* option = findOption(name, verb);
    if (!option) return usageError("unknown option '" + escaped(name) + "'", usage, io);
    std::string_view value;
    if (equals != std::string::npos) {
      if (!option->takesValue) {
        return usageError("option '" + escaped(name) + "' takes no value", usage, io);
      }
      value = std::string_view(arg).substr(equals + 1);
    } else if (option->takesValue) {
      if (i + 1 == args.size()) {
        return usageError("option '" + std::string(name) + "' needs a value", usage, io);
      }
      value = args[++i];
    }
    option->apply(parsed, value);
    if (option->name == "--encoding" && !parsed.encoding) {
      return usageError("option '--encoding' does not take '" + escaped(value) +
                            "' (win1250, win1251 or win1252)",
                        usage, io);
    }
  }
  if (!parsed.mo2Profile.empty() && parsed.mo2Instance.empty()) {
    return usageError("option '--profile' needs --mo2", usage, io);
  }
  if (paths.empty() && !parsed.active && !parsed.openMw && parsed.mo2Instance.empty()) {
    return usageError("no module or folder given", usage, io);
  }
  if (parsed.active) addActivePlugins(parsed, io, services);
  if (!parsed.mo2Instance.empty()) addMo2Plugins(parsed, io, services);
  if (parsed.openMw) addOpenMwPlugins(parsed, io, services);
  for (const std::string& path : paths) addPath(verb, parsed, path, io, services);
  // Before lvref is loaded: it is sorted in the order of the lists. (Windows orders in the
  // user's locale, whatever this says.)
  const std::optional<CodePage> openMwEncoding =
      parsed.openMwList ? parsed.openMwList->encoding : std::nullopt;
  setAnsiOrder(parsed.encoding.value_or(
      registryCodePage(services.registry).value_or(openMwEncoding.value_or(kDefaultCodePage))));
  return parsed;
}

bool isPatchableName(std::string_view path) {
  const std::string_view name = fileNamePart(path);
  return isModuleName(name) || isOpenMwPlugin(name);
}

std::vector<std::string> modulesInFolder(const std::string& folder, const Services& services) {
  // The search Populate makes, so the tree and these paths agree in names and order.
  std::vector<std::string> paths;
  for (const std::string& name : services.folders.findFiles(folder, "*.es?")) {
    if (isModuleName(name)) paths.push_back((std::filesystem::path(folder) / name).string());
  }
  return paths;
}

bool loadReferenceTable(const std::string& path, RefTable& lvref, Streams& io,
                        const Services& services) {
  ReadStream stream;
  try {
    stream = ReadStream::openFile(services.fileSystem, path);
  } catch (const OpenError& error) {
    io.err << "qspatch: cannot open " << escaped(error.what()) << '\n';
    return false;
  }
  WalkObserver quiet;
  Loaddat(stream, lvref, quiet);
  return true;
}

}  // namespace qs::cli
