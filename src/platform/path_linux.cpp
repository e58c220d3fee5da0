/*
 * Takes the executable's folder from the /proc/self/exe link, empty when that cannot be read; the
 * local data folder is always empty.
 */
#include <filesystem>
#include <system_error>

#include "platform/path.h"

namespace qs {

std::string programFolder() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return std::string(folderPart(self.string()));
}

std::string localAppDataFolder() {
  return std::string();
}

}  // namespace qs
