#pragma once
// The game's install folder as the registry holds it: HKEY_LOCAL_MACHINE
// "Software\Bethesda Softworks\Morrowind", value "Installed Path" (32-bit view); and the
// code page the system's ANSI texts are in.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs {

// The value exists but is not text, or the registry could not be read.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Nothing when the key does not exist; an empty text when the value does not.
  // Throws RegistryError for a value that is not text.
  virtual std::optional<std::string> installedPath() = 0;
  // The system's ANSI code page ("1252"): the value "ACP" of the key
  // "System\CurrentControlSet\Control\Nls\CodePage". Nothing where the registry holds no
  // such text; never throws.
  virtual std::optional<std::string> ansiCodePage() { return std::nullopt; }
  // Where the last installedPath() looked for the game, for a "not found" that says so.
  virtual std::vector<std::string> placesLooked() { return {}; }
};

// The text values of HKEY_LOCAL_MACHINE as one view of the Windows registry shows them.
enum class RegistryView { Bits32, Bits64 };
class RegistryValues {
 public:
  virtual ~RegistryValues() = default;
  // As Registry::installedPath: nothing when the key does not exist, an empty text when the
  // value does not; throws RegistryError for a value that is not text.
  virtual std::optional<std::string> text(RegistryView view, const std::string& key,
                                          const std::string& value) = 0;
};

// The game's install folder on Windows: its own value, else where its installer put it,
// GOG's ("SOFTWARE\GOG.com\Games\1435828767", "path") or Steam's
// ("SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Steam App 22320",
// "InstallLocation"), each looked for in the 32-bit view, then the 64-bit one. Where none has
// a folder, what the game's own value gave; only that one may throw.
std::optional<std::string> windowsGameFolder(RegistryValues& values);
// The keys windowsGameFolder reads, as "HKEY_LOCAL_MACHINE\KEY (VALUE)" texts.
std::vector<std::string> windowsGameKeys();

// The machine's registry: the real one on Windows, a Wine prefix's elsewhere.
Registry& systemRegistry();

}  // namespace qs
