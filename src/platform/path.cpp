#include "platform/path.h"

#include "platform/this_system.h"

namespace qs {

namespace {
size_t afterLastSeparator(std::string_view path) {
  // Windows takes "/" for a separator too, and no file name can hold one: a path typed as
  // "C:/Mods/a.esp" names a.esp in C:/Mods/, never a file "Mods/a.esp" on drive C.
  const size_t cut = kBuiltForWindows ? path.find_last_of("\\/:") : path.find_last_of('/');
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
  return path.ends_with('/') || (kBuiltForWindows && path.ends_with('\\'));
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

}  // namespace qs
