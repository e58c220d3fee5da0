/*
 * Binds the verbs' services to the real machine, with a folder search that throws where
 * findEntries would return an empty list.
 */
#include "cli/services.h"

#include <filesystem>
#include <system_error>

#include "module/reference_file.h"
#include "platform/entry_search.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace qs::cli {

namespace {

class SystemFolderSearch final : public FolderSearch {
 public:
  bool isFolder(const std::string& path) override {
    std::error_code error;
    // With the error_code overload a missing or unreachable path is simply no folder, and nothing
    // is thrown.
    return std::filesystem::is_directory(path, error);
  }
  std::vector<std::string> find(const std::string& folder, std::string_view pattern) override {
    // findEntries gives no names for a folder it cannot read; qspatch says so instead.
    std::error_code error;
    const std::filesystem::directory_iterator probe(folder, error);
    if (error) throw FileError(folder, error.message());
    return findEntries(folder, pattern);
  }
};

}  // namespace

Services systemServices() {
  // Services keeps only a reference to it, so it must outlive this call.
  static SystemFolderSearch folders;
  return {systemFileSystem(), systemRegistry(), folders, referenceFilePath(),
          systemOpenMwInstalls()};
}

}  // namespace qs::cli
