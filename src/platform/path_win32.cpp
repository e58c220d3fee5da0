/*
 * Cuts the running module's path after its last separator, and reads the local data folder from
 * the environment, empty when the variable is unset.
 */
#include <windows.h>

#include <cstdlib>

#include "platform/path.h"

namespace qs {

std::string programFolder() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return std::string(folderPart(std::string_view(buffer, length)));
}

std::string localAppDataFolder() {
  const char* folder = std::getenv("LOCALAPPDATA");
  return folder != nullptr ? std::string(folder) : std::string();
}

}  // namespace qs
