#pragma once
// The search of a folder by a wildcard pattern, as Populate uses it: "*" and "?" matched
// without regard to case against whole names; entries of every kind (files, folders, hidden
// ones, links); the names in a stable order, compared without case.

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// The names of the entries of `folder` that match `pattern`, "." and ".." never among them.
// An empty folder is the root of the current drive (on Linux, "/"). A folder that does not
// exist or cannot be read gives no names.
std::vector<std::string> findEntries(const std::string& folder, std::string_view pattern);

// Whether the whole of `name` matches `pattern`: "*" stands for any run of characters, "?"
// for exactly one; other characters match themselves without regard to ASCII case. A
// character is one UTF-8 sequence, or one byte where the name is not UTF-8.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The folders of a machine as the program searches them; tests hold them in memory.
class FolderSearch {
 public:
  virtual ~FolderSearch() = default;
  virtual bool isFolder(const std::string& path) = 0;
  // findEntries' names, but a folder that cannot be listed throws FileError.
  virtual std::vector<std::string> find(const std::string& folder, std::string_view pattern) = 0;
  // find's names less those of folders (a link to one included). The machine's own search
  // tells them by the types its listing gives, with no status call a name where the file
  // system gives them.
  virtual std::vector<std::string> findFiles(const std::string& folder, std::string_view pattern);
};
FolderSearch& systemFolderSearch();

// The order of findEntries: names compared without regard to ASCII case, then byte by byte.
bool entryNameLess(std::string_view a, std::string_view b);

}  // namespace qs
