/*
 * Finds the master that patched plugins now need and words a warning when it cannot be loaded.
 * referenceMaster reads the name from the first bytes of the reference file, and the caller hands
 * it to one of the two warning functions. The game's one looks for the file in Data Files;
 * OpenMW's also compares positions in the content list.
 */
#include "control/master_check.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/path_case.h"

namespace qs {

namespace {

// "A.esp", "A.esp and B.esp", "A.esp, B.esp and C.esp", by file name.
std::string namesOf(const std::vector<std::string>& paths) {
  std::string names;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) names += i + 1 == paths.size() ? " and " : ", ";
    names += fileNamePart(paths[i]);
  }
  return names;
}

// Leaves the sentence open for the caller to go on with ", which". The list must not be empty, and
// both callers see to that.
std::string needText(const std::vector<std::string>& plugins, std::string_view master) {
  return "The patched " + std::string(plugins.size() == 1 ? "plugin " : "plugins ") +
         namesOf(plugins) + (plugins.size() == 1 ? " now needs" : " now need") + " the master " +
         std::string(master);
}

}  // namespace

std::optional<std::string> referenceMaster(const RefTable& lvref) {
  if (lvref.bytes == nullptr) return std::nullopt;
  const std::string_view bytes = *lvref.bytes;
  constexpr size_t kHeader = 8;
  if (bytes.size() < kHeader || bytes.substr(0, 4) != "MAST") return std::nullopt;
  // Goes through uint8_t because char may be signed, and a byte of 0x80 or more would then spread
  // ones over the higher bits.
  const auto byte = [&](size_t at) { return static_cast<size_t>(static_cast<uint8_t>(bytes[at])); };
  // Little-endian: the bytes 2C 01 00 00 give 0x2C + 0x100 = 300.
  const size_t length = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
  // The size is known to be at least kHeader here, so the subtraction cannot wrap, whereas kHeader
  // + length could where size_t has 32 bits.
  if (length > bytes.size() - kHeader) return std::nullopt;
  std::string_view name = bytes.substr(kHeader, length);
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> gameMasterWarning(FileSystem& fileSystem, PathCase& pathCase,
                                             std::string_view installPath, std::string_view master,
                                             const std::vector<std::string>& patchedPlugins) {
  if (patchedPlugins.empty()) return std::nullopt;
  const std::string dataFiles = joinPath(installPath, "Data Files");
  bool there = false;
  try {
    there = fileSystem.exists(pathCase.resolve(joinPath(dataFiles, master)));
  } catch (const FileError&) {
    // A folder that cannot be read counts as one without the master, so the warning is given.
    there = false;
  }
  if (there) return std::nullopt;
  return needText(patchedPlugins, master) + ", which is not in the game's Data Files folder " +
         dataFiles + ": the game cannot load " +
         (patchedPlugins.size() == 1 ? "that plugin" : "those plugins") + " without it. Put " +
         std::string(master) + " into that folder.";
}

std::optional<std::string> openMwMasterWarning(const OpenMwConfig& config, std::string_view master,
                                               const std::vector<std::string>& patchedPlugins) {
  if (patchedPlugins.empty()) return std::nullopt;
  const std::vector<OpenMwContentFile> content = resolveOpenMwContent(config);
  const auto listed = std::find_if(content.begin(), content.end(),
                                   [&](const auto& file) { return sameText(file.name, master); });
  bool found = listed != content.end() && listed->found;
  if (!found) {
    // Not listed, or listed and in no folder: whether a data folder holds it.
    OpenMwConfig alone = config;
    // With the master as its only content entry, the same resolver searches the data folders for
    // it. front() relies on one entry coming back for that one name.
    alone.content = {std::string(master)};
    found = resolveOpenMwContent(alone).front().found;
  }
  // The plugins that the list loads before the master, or with no master at all.
  std::vector<std::string> early;
  for (const std::string& plugin : patchedPlugins) {
    const auto at = std::find_if(content.begin(), content.end(),
                                 [&](const auto& file) { return file.path == plugin; });
    // With the list A.esp, M.esm, B.esp and the master M.esm at position 1, A.esp at 0 is early
    // and B.esp at 2 is not. If the master is not listed, every patched plugin is early; if it is,
    // a plugin whose path is not in the resolved list is skipped.
    if (listed == content.end() || (at != content.end() && at < listed)) early.push_back(plugin);
  }
  if (found && early.empty()) return std::nullopt;
  // When only the file is missing, no plugin is early and all the patched ones are named.
  const std::vector<std::string>& named = early.empty() ? patchedPlugins : early;
  const bool one = named.size() == 1;
  std::string text = needText(named, master) + ", which ";
  const std::string notBefore =
      std::string("openmw.cfg's content list does not name before ") + (one ? "it" : "them");
  if (!found) {
    text += "none of openmw.cfg's data= folders holds";
    if (!early.empty()) text += " and " + notBefore;
  } else {
    text += notBefore;
  }
  text += ": OpenMW will not start. ";
  if (!found) text += "Put " + std::string(master) + " into one of those folders";
  if (!early.empty()) {
    // "dd" completes either start: "Add the line" alone, or "Put ... into one of those folders and
    // add the line" when the file is missing too.
    text += std::string(found ? "A" : " and a") + "dd the line content=" + std::string(master) +
            " to openmw.cfg above " + (one ? "its own" : "theirs") +
            " (or tick it in the launcher's data files, above " + (one ? "it" : "them") + ")";
  }
  return text + ".";
}

}  // namespace qs
