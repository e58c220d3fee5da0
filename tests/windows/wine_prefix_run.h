#pragma once
// The host side's hold on the private Wine prefix of scripts/test_windows.sh: its folder, and
// Wine's programs run in it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host_process.h"

namespace qs::test {

// The prefix that WINEPREFIX names; nothing when it is not set, so that a run outside
// scripts/test_windows.sh never touches the user's own prefix.
std::optional<std::filesystem::path> privateWinePrefix();

// `wine` with these arguments, in `folder`. Windows text output comes with CR LF line ends;
// they are given back as LF.
ProgramRun runWine(const std::vector<std::string>& args, const std::filesystem::path& folder);

// Stops the prefix's Wine server, which writes the registry to system.reg as it ends.
void stopWineServer();

}  // namespace qs::test
