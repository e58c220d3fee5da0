#include <optional>
#include <string>
#include <utility>

#include "control/form.h"
#include "control/openmw_config.h"
#include "control/openmw_places.h"

namespace qs {

bool TForm1::addOpenMwPlugins() {
  std::optional<OpenMwConfig> config =
      readOpenMwInstall(services_.fileSystem, services_.openMwInstalls);
  if (!config) return false;
  // As for the game's list: no duplicate test, and a plugin no data folder holds goes in too.
  activeList_ = ActiveList{std::string(), *config, openMwPluginPaths(*config)};
  for (const std::string& path : activeList_->plugins) TreeView1.add(PluginsNode, path);
  TreeView1.expand(PluginsNode);
  return true;
}

}  // namespace qs
