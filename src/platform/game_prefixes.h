#pragma once
// Where a player's Windows game may live on Linux: the Wine prefixes that plain Wine, Steam
// Play (in any of Steam's libraries), Lutris, Heroic and Bottles make, and the game folder
// that one of them names. Built from the environment's folders, so tests can use a fake home.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

// The library folders that one of Steam's libraryfolders.vdf texts lists, in its order: the
// current form ("0" { "path" "..." ... }) and the old one ("1" "D:\\Steam"), both read.
std::vector<std::string> steamLibraryPaths(std::string_view vdf);

// The `prefix:` of the `game:` section of a Lutris game configuration (YAML); nothing when it
// has none. A leading "~/" is `home`'s.
std::optional<std::string> lutrisPrefix(std::string_view yml, const std::string& home);

// Every "winePrefix" text of a Heroic game configuration (JSON), in its order.
std::vector<std::string> heroicPrefixes(std::string_view json);

// Every prefix that may hold the game, in the order they are tried, each named once (a link
// to one already named is left out): `winePrefix` (WINEPREFIX) where set, ~/.wine, each
// Steam library's compatdata/22320/pfx (Steam native and Flatpak, the libraries of both
// copies of libraryfolders.vdf), the prefixes of Lutris's and Heroic's game configurations
// (Heroic's "/pfx" under Proton first), and each Bottles bottle. Only those that exist, but
// `winePrefix` always.
std::vector<std::string> winePrefixCandidates(const char* winePrefix, const char* home);

// Where a search for the game looks, for a message that it found none: the candidates, then
// the folders of each kind searched.
std::vector<std::string> gameSearchPlaces(const char* winePrefix, const char* home);

// Whether the prefix holds the game: its registry names an install folder that has a
// Morrowind.ini.
bool prefixHoldsGame(const std::string& prefix);

}  // namespace qs
