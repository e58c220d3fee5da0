#include "platform/path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qs {

namespace {
size_t afterLastSeparator(std::string_view path) {
#ifdef _WIN32
  // Windows takes "/" for a separator too, and no file name can hold one: a path typed as
  // "C:/Mods/a.esp" names a.esp in C:/Mods/, never a file "Mods/a.esp" on drive C.
  const size_t cut = path.find_last_of("\\/:");
#else
  const size_t cut = path.find_last_of('/');
#endif
  return cut == std::string_view::npos ? 0 : cut + 1;
}
}  // namespace

std::string_view fileNamePart(std::string_view path) {
  return path.substr(afterLastSeparator(path));
}

std::string_view folderPart(std::string_view path) {
  return path.substr(0, afterLastSeparator(path));
}

bool endsInSeparator(std::string_view path) {
#ifdef _WIN32
  return path.ends_with('\\') || path.ends_with('/');
#else
  return path.ends_with('/');
#endif
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined.append(folder);
  // A folder given with its separator (a drive's root, the registry's install path) gets no
  // second one: the same file must read the same from every source.
  if (!endsInSeparator(folder)) joined.push_back(kPathSeparator);
  joined.append(name);
  return joined;
}

std::string programFolder() {
#ifdef _WIN32
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(folderPart(std::string_view(buffer, length)));
#else
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return std::string(folderPart(self.string()));
#endif
}

std::string localAppDataFolder() {
#ifdef _WIN32
  const char* folder = std::getenv("LOCALAPPDATA");
  return folder != nullptr ? std::string(folder) : std::string();
#else
  return std::string();
#endif
}

}  // namespace qs
