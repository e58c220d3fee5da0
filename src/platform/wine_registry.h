#pragma once
// The registry as a Wine prefix keeps it: HKEY_LOCAL_MACHINE is the prefix's system.reg, and
// a Windows path read from it names a host path through the prefix's drive links
// (dosdevices/c: -> ../drive_c and so on). Texts come out in the host's encoding, UTF-8.

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/shared_bytes.h"

namespace qs {

// The text value `valueName` of the key `keyPath` (parts separated by single backslashes,
// relative to HKEY_LOCAL_MACHINE) in the text of a system.reg, key and value names matched
// without case. Nothing when the key is absent, an empty text when the value is; throws
// RegistryError when the value is of another type (dword:, hex:, str(2): ...).
std::optional<std::string> readRegistryText(std::string_view systemReg, std::string_view keyPath,
                                            std::string_view valueName);

// The host path that the Windows path `windowsPath` names in the prefix at `prefix`. A path
// without a drive letter only has its backslashes turned into slashes.
std::string hostPathOf(const std::string& prefix, std::string_view windowsPath);

// The host path of `windowsPath`, a path that a settings file in the host folder `folder` holds
// (another program's, run under Wine): itself on Windows; elsewhere followed through the drive
// links of the Wine prefix that holds `folder`, or where none does its backslashes turned
// into slashes.
std::string hostPathNear(const std::string& folder, const std::string& windowsPath);

// The prefix that holds the game, the first of winePrefixCandidates (game_prefixes.h) whose
// registry names a folder with a Morrowind.ini; where none does, the first of them (WINEPREFIX
// where set), whose code page still counts. Nothing when there is none at all.
std::optional<std::string> findWinePrefix(const char* winePrefix, const char* home);

class WineRegistry;
// The same prefix's registry, as read while it was chosen: its system.reg (megabytes in a
// prefix that has run a few programs) is read once for the choice and what is asked after.
std::optional<WineRegistry> findWinePrefixRegistry(const char* winePrefix, const char* home);

// The game's install folder in the prefix at `prefix`, from the 32-bit view of its registry
// (Wow6432Node) or, where that has no key, the plain one; as a host path, its parts found
// without case. The code page is the prefix's own ACP, which the game's ANSI texts follow.
// The registry file is read at each question; a kept registry reads it at the first and keeps
// it for the object's life (for the few questions of one choice of prefix).
class WineRegistry final : public Registry {
 public:
  explicit WineRegistry(std::string prefix) : prefix_(std::move(prefix)) {}
  static WineRegistry kept(std::string prefix) {
    WineRegistry registry(std::move(prefix));
    registry.keep_ = true;
    return registry;
  }
  const std::string& prefix() const { return prefix_; }
  std::optional<std::string> installedPath() override;
  std::optional<std::string> ansiCodePage() override;

 private:
  // The text of system.reg; null when the prefix has none. Throws RegistryError when it
  // cannot be read.
  SharedBytes systemReg();

  std::string prefix_;
  bool keep_ = false;
  bool read_ = false;
  SharedBytes systemReg_;
};

}  // namespace qs
