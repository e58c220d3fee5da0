#include <cstdlib>

#include "platform/game_prefixes.h"
#include "platform/wine_registry.h"

namespace qs {

namespace {

// Looks for the prefix at each read, so a prefix made or changed while the program runs counts.
class PrefixRegistry final : public Registry {
 public:
  std::optional<std::string> installedPath() override {
    const std::optional<std::string> prefix =
        findWinePrefix(std::getenv("WINEPREFIX"), std::getenv("HOME"));
    if (!prefix) return std::nullopt;
    return WineRegistry(*prefix).installedPath();
  }
  std::vector<std::string> placesLooked() override {
    return gameSearchPlaces(std::getenv("WINEPREFIX"), std::getenv("HOME"));
  }
  std::optional<std::string> ansiCodePage() override {
    const std::optional<std::string> prefix =
        findWinePrefix(std::getenv("WINEPREFIX"), std::getenv("HOME"));
    if (!prefix) return std::nullopt;
    return WineRegistry(*prefix).ansiCodePage();
  }
};

}  // namespace

Registry& systemRegistry() {
  static PrefixRegistry registry;
  return registry;
}

}  // namespace qs
