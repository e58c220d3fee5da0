#include <cstdlib>

#include "platform/game_prefixes.h"
#include "platform/wine_registry.h"

namespace qs {

namespace {

// Looks for the prefix at each read, so a prefix made or changed while the program runs counts.
class PrefixRegistry final : public Registry {
 public:
  std::optional<std::string> installedPath() override {
    std::optional<WineRegistry> prefix =
        findWinePrefixRegistry(std::getenv("WINEPREFIX"), std::getenv("HOME"));
    if (!prefix) return std::nullopt;
    return prefix->installedPath();
  }
  std::vector<std::string> placesLooked() override {
    return gameSearchPlaces(std::getenv("WINEPREFIX"), std::getenv("HOME"));
  }
  std::optional<std::string> ansiCodePage() override {
    std::optional<WineRegistry> prefix =
        findWinePrefixRegistry(std::getenv("WINEPREFIX"), std::getenv("HOME"));
    if (!prefix) return std::nullopt;
    return prefix->ansiCodePage();
  }
};

}  // namespace

Registry& systemRegistry() {
  static PrefixRegistry registry;
  return registry;
}

}  // namespace qs
