#pragma once
// The open engine's content list: its openmw.cfg files read as the engine reads them, layered
// lowest first, and each content entry found in the data folders. The form's Open Active Plugins
// falls back on it and qspatch's --openmw takes it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace qs {

class FileSystem;

// What the path tokens of a configuration stand for, each a folder with a trailing separator;
// an empty one names nothing, and a path that starts with it is dropped, as the engine drops it.
struct OpenMwTokens {
  std::string userData;    // ?userdata?
  std::string local;       // ?local?, the engine's own folder
  std::string userConfig;  // ?userconfig?, the folder of the user's openmw.cfg
  std::string global;      // ?global?, the engine's global data folder
};

// The settings of one openmw.cfg that name content: every other key is left out.
struct OpenMwFile {
  std::vector<std::string> data;         // data=, in the file's order, unquoted, tokens expanded
  std::optional<std::string> dataLocal;  // data-local=, the last one of the file
  std::vector<std::string> content;      // content=, as written (the engine unquotes no name)
  bool replaceData = false;              // replace=data
  bool replaceContent = false;           // replace=content
  bool replaceDataLocal = false;         // replace=data-local
  // encoding=win1250|win1251|win1252, the last of the file that names one of them
  std::optional<CodePage> encoding;
};

// The settings of all files together, as the engine holds them once it has read them.
struct OpenMwConfig {
  std::vector<std::string> data;  // lowest priority first
  std::optional<std::string> dataLocal;
  std::vector<std::string> content;  // load order
  std::optional<CodePage> encoding;  // that of the file of highest priority that has one

  // data then data-local: the folders searched for content, the last winning.
  std::vector<std::string> dataFolders() const;
};

struct OpenMwContentFile {
  std::string name;  // as the content list has it
  std::string path;  // where it was found, or where it would be: see resolveOpenMwContent
  bool found = false;
};

// One file's text. Lines end in LF or CR LF; blanks around the key and the value are dropped;
// a line whose first non-blank is "#" is a comment (a "#" later on belongs to the value); a
// path value in double quotes ends at the closing quote, "&" escaping "&" and "\"" inside.
// A path that starts with a known token is taken from that token's folder, one with an unknown
// token ("?name?...") is dropped, and a relative one lies in `folder`, the folder of the file
// (with its trailing separator; empty for the working folder), as the engine has read them
// since its 0.48.
OpenMwFile parseOpenMwFile(std::string_view text, const OpenMwTokens& tokens,
                           std::string_view folder = {});

// Lays a file of higher priority over what the lower ones gave: lists are appended unless the
// file replaces them, and a data-local of its own wins.
void layerOpenMwFile(OpenMwConfig& config, const OpenMwFile& file);

// Each content entry in load order, an entry repeated exactly given once (the engine refuses
// such a list; names differing in case it loads twice). Each is looked for in the data folders,
// the last folder first, its name matched without regard to ASCII case; one found in no folder
// keeps the path it would have in the last folder that exists (its bare name without folders).
std::vector<OpenMwContentFile> resolveOpenMwContent(const OpenMwConfig& config);

// Whether the engine would load it as a plugin: ".esp" or ".omwaddon" (A-Z folded). Masters
// (".esm", ".omwgame") and script lists (".omwscripts") are not.
bool isOpenMwPlugin(std::string_view name);

// The paths of the plugins among the resolved content, in load order.
std::vector<std::string> openMwPluginPaths(const OpenMwConfig& config);

// Reads and layers `files` in order, lowest priority first, each file's relative paths taken
// from its own folder; a file that cannot be read adds nothing.
OpenMwConfig readOpenMwConfig(FileSystem& fileSystem, const std::vector<std::string>& files,
                              const OpenMwTokens& tokens);

}  // namespace qs
