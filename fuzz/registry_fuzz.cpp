// Any bytes as a Wine prefix's system.reg: the reader must end with a text, nothing, or its
// RegistryError, never anything else, and read the same whatever the case of the names or the
// keys before the one it looks for; the path it gives must turn into a host path.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/wine_registry.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr const char* kKey = "Software\\Wow6432Node\\Bethesda Softworks\\Morrowind";

// The value, or "!" and the error's text.
std::optional<std::string> read(const std::string& systemReg, const char* key, const char* name) {
  try {
    return qs::readRegistryText(systemReg, key, name);
  } catch (const qs::RegistryError& error) {
    return "!" + std::string(error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> value = read(bytes, kKey, "Installed Path");
  const bool failed = value && value->starts_with('!');
  if (failed) {
    check(read(bytes, "SOFTWARE\\wow6432node\\bethesda softworks\\MORROWIND", "installed path")
              .has_value());
  } else {
    check(read(bytes, "SOFTWARE\\wow6432node\\bethesda softworks\\MORROWIND", "installed path") ==
          value);
  }
  const std::string otherKey = "[Software\\\\Other] 1700000000\n\"Installed Path\"=\"D:\\\\x\"\n";
  check(read(otherKey + bytes, kKey, "Installed Path") == value);

  if (value && !failed) {
    const std::string host = qs::hostPathOf("/nonexistent-qs-prefix", *value);
    check(host.find('\\') == std::string::npos);
  }
  return 0;
}
