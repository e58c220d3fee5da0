#pragma once
// Tells a run's temporary files by their names, whose random part a test cannot know.

#include <string>
#include <string_view>

#include "patch/rewriter.h"
#include "platform/path.h"

namespace qs::test {

// Whether `path` names a temporary file of the module named `module`, of the given kind
// (kRewriteTempKind, kBackupTempKind).
inline bool isTemporary(std::string_view path, std::string_view module, std::string_view kind) {
  const std::string_view name = fileNamePart(path);
  const auto owner = temporaryOwner(name);
  return owner && ownsTemporary(module, *owner) && name.ends_with("." + std::string(kind) + ".tmp");
}

}  // namespace qs::test
