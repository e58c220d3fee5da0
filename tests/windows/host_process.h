#pragma once
// Runs a program of the host in a given folder and collects what it printed: for the host
// side of the Windows checks, which start Wine's tools and qspatch under Wine.

#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {

struct ProgramRun {
  int status = -1;  // the exit status; 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// `program` and `args` as the program's argv, in `folder`, with no input; the environment
// is the test's own (WINEPREFIX and the rest). Throws when it cannot start.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder);

}  // namespace qs::test
