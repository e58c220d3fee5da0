#pragma once
// A module patched whole as Save patches it, for the tests and benchmarks that run the
// rewrite end to end through a file system of their choosing.

#include <string>

#include "module/tables.h"
#include "patch/rewriter.h"
#include "platform/file_system.h"

namespace qs::test {

// The reference file as the program loads it at start-up.
RefTable loadReference(FileSystem& fileSystem, const std::string& path);

// Its snapshot, a fresh walk, the plan and the rewrite; an existing backup is replaced.
// kOpenFailed when the walk cannot open the module.
PatchOutcome patchAsSaved(FileSystem& fileSystem, const std::string& module,
                          const std::string& referenceFile, const RefTable& lvref);

// The whole file in one read of the machine's file layer: cheap enough for tests that read
// their files after each of hundreds of runs.
std::string wholeFile(const std::string& path);

}  // namespace qs::test
