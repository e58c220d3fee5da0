#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "platform/win32_error.h"

namespace qs {

namespace {

constexpr const char* kKey = "Software\\Bethesda Softworks\\Morrowind";
constexpr const char* kValue = "Installed Path";

class KeyHandle {
 public:
  explicit KeyHandle(HKEY key) : key_(key) {}
  ~KeyHandle() { RegCloseKey(key_); }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

[[noreturn]] void fail(LONG error) {
  throw RegistryError(std::string("the registry value \"") + kValue +
                      "\" cannot be read: " + win32ErrorText(static_cast<uint32_t>(error)));
}

class Win32Registry final : public Registry {
 public:
  std::optional<std::string> installedPath() override {
    // The game's installer is a 32-bit program: on 64-bit Windows its key lies in the 32-bit
    // view, which is also the only one the tool ever read.
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    const KeyHandle key(opened);
    std::vector<char> data(MAX_PATH + 1);
    for (;;) {
      DWORD type = REG_NONE;
      auto size = static_cast<DWORD>(data.size());
      const LONG result = RegQueryValueExA(key.get(), kValue, nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &size);
      if (result == ERROR_FILE_NOT_FOUND) return std::string();
      if (result == ERROR_MORE_DATA) {
        data.resize(static_cast<size_t>(size) + 1);
        continue;
      }
      if (result != ERROR_SUCCESS) fail(result);
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw RegistryError(std::string("the registry value \"") + kValue + "\" is not text");
      }
      // Stored with or without its terminating zero; the text ends at the first zero.
      const size_t length = static_cast<size_t>(size);
      return std::string(data.data(), strnlen(data.data(), length));
    }
  }
};

}  // namespace

Registry& systemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace qs
