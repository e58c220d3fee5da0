#pragma once
// Paths as the program builds and shows them: the platform's folder separator, and
// the file-name part of a path.

#include <string>
#include <string_view>

#include "platform/this_system.h"

namespace qs {

inline constexpr char kPathSeparator = kBuiltForWindows ? '\\' : '/';

// The text after the last separator (on Windows a backslash, a slash or a drive colon).
std::string_view fileNamePart(std::string_view path);
// The path up to and including that separator; empty when there is none.
std::string_view folderPart(std::string_view path);
// Whether the path ends in a separator (on Windows a backslash or a slash).
bool endsInSeparator(std::string_view path);
// folder + separator + name, the separator left out where the folder ends in one; no other
// separator is folded.
std::string joinPath(std::string_view folder, std::string_view name);

// Where Windows keeps a user's programs' own data (%LOCALAPPDATA%); empty elsewhere.
std::string localAppDataFolder();

// The folder of the running executable, with a trailing separator.
std::string programFolder();

}  // namespace qs
