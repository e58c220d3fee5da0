/*
 * Builds Wine command lines for runProgram; a caller gets the prefix first, runs its commands
 * there, then stops the server before reading the registry file.
 */
#include "wine_prefix_run.h"

#include <cstdlib>

namespace qs::test {

namespace {

std::string withoutCarriageReturns(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped: "a\r\r\n" becomes "a\r\n", and a CR at the very end
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> privateWinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  // An empty WINEPREFIX counts as unset.
  if (prefix == nullptr || *prefix == '\0') return std::nullopt;
  return std::filesystem::path(prefix);
}

ProgramRun runWine(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  std::vector<std::string> argv = {"wine"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramRun run = runProgram(argv, folder);
  run.out = withoutCarriageReturns(std::move(run.out));
  run.err = withoutCarriageReturns(std::move(run.err));
  return run;
}

void stopWineServer() {
  // The result is dropped, so a failed stop goes unreported here.
  runProgram({"wineserver", "-k"}, std::filesystem::current_path());
}

}  // namespace qs::test
