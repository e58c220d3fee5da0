#include "cli/module_args.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "control/active_plugins.h"
#include "module/record_access.h"
#include "module/reference_file.h"
#include "platform/entry_search.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace qs::cli {

namespace {

struct Option {
  std::string_view name;
  bool takesValue;
  void (*apply)(ModuleArgs& parsed, std::string_view value);
};

constexpr Option kOptions[] = {
    {"--ref", true, [](ModuleArgs& parsed, std::string_view file) { parsed.referenceFile = file; }},
    {"--active", false, [](ModuleArgs& parsed, std::string_view) { parsed.active = true; }},
    {"--yes", false, [](ModuleArgs& parsed, std::string_view) { parsed.yes = true; }},
};

const Option* findOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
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

void addPath(ModuleArgs& parsed, const std::string& path, Streams& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) {
    // Whatever it is, the check reports it if it cannot be opened.
    parsed.modules.push_back(path);
    return;
  }
  try {
    for (std::string& module : modulesInFolder(path)) parsed.modules.push_back(std::move(module));
  } catch (const std::filesystem::filesystem_error& failure) {
    io.err << "qspatch: cannot list " << printablePath(path) << ": " << failure.code().message()
           << '\n';
    parsed.badFolders.push_back(path);
  }
}

}  // namespace

std::optional<ModuleArgs> parseModuleArgs(Args args, std::string_view usage, Streams& io) {
  ModuleArgs parsed;
  parsed.referenceFile = referenceFilePath();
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
    const Option* option = findOption(name);
    if (!option) return usageError("unknown option '" + std::string(name) + "'", usage, io);
    std::string_view value;
    if (equals != std::string::npos) {
      if (!option->takesValue) {
        return usageError("option '" + std::string(name) + "' takes no value", usage, io);
      }
      value = std::string_view(arg).substr(equals + 1);
    } else if (option->takesValue) {
      if (i + 1 == args.size()) {
        return usageError("option '" + std::string(name) + "' needs a value", usage, io);
      }
      value = args[++i];
    }
    option->apply(parsed, value);
  }
  if (paths.empty() && !parsed.active) return usageError("no module or folder given", usage, io);
  if (parsed.active) {
    // As Getini: no install folder means the root. Listed plugins that do not exist are kept,
    // as the form keeps them; the check reports them.
    const std::optional<std::string> installPath = systemRegistry().installedPath();
    if (!installPath) {
      io.err << "qspatch: the registry holds no install folder of the game; looking in the root\n";
    }
    parsed.modules = activePluginPaths(installPath.value_or(std::string()));
  }
  for (const std::string& path : paths) addPath(parsed, path, io);
  return parsed;
}

std::vector<std::string> modulesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    if (isModuleName(name) && !entry.is_directory(error)) names.push_back(name);
  }
  // The order a folder search gives Populate, so the tree and these paths agree.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return entryNameLess(a, b); });
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) {
    paths.push_back((std::filesystem::path(folder) / name).string());
  }
  return paths;
}

bool loadReferenceTable(const std::string& path, RefTable& lvref, Streams& io) {
  ReadStream stream;
  try {
    stream = ReadStream::openFile(systemFileSystem(), path);
  } catch (const OpenError& error) {
    io.err << "qspatch: cannot open " << printablePath(error.what()) << '\n';
    return false;
  }
  WalkObserver quiet;
  Loaddat(stream, lvref, quiet);
  return true;
}

std::string printablePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string printable;
  printable.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      printable += "\\x";
      printable += kHex[byte >> 4];
      printable += kHex[byte & 0xF];
    } else {
      printable += c;
    }
  }
  return printable;
}

}  // namespace qs::cli
