#include <optional>
#include <string>
#include <utility>

#include "control/active_plugins.h"
#include "control/form.h"
#include "control/openmw_config.h"
#include "control/openmw_places.h"

namespace qs {

bool TForm1::addOpenMwPlugins() {
  std::optional<OpenMwConfig> config =
      readOpenMwInstall(services_.fileSystem, services_.openMwInstalls);
  if (!config) return false;
  // Only the book names are read in it: the content list's file names are the host's own.
  if (config->encoding && !registryCodePage(services_.registry)) {
    contentListCodePage_ = config->encoding;
    useCodePage(*config->encoding);
  }
  // As for the game's list: no duplicate test, and a plugin no data folder holds goes in too.
  activeList_ = ActiveList{std::string(), *config, openMwPluginPaths(*config)};
  for (const std::string& path : activeList_->plugins) TreeView1.add(PluginsNode, path);
  TreeView1.expand(PluginsNode);
  return true;
}

}  // namespace qs
