/*
 * Reads text values under HKEY_LOCAL_MACHINE and hands them to windowsGameFolder, which asks
 * through Win32Values for the game's folder. The results are kept apart: nothing when the key does
 * not open, an empty text when the value is absent, RegistryError when the value cannot be read or
 * is not text.
 */
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win32_error.h"

namespace qs {

namespace {

class KeyHandle {
 public:
  explicit KeyHandle(HKEY key) : key_(key) {}
  // Closes the key on every way out of text(), the throwing ones included; copying is deleted so
  // that it is closed once.
  ~KeyHandle() { RegCloseKey(key_); }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

[[noreturn]] void fail(const std::string& value, LONG error) {
  throw RegistryError("the registry value \"" + value +
                      "\" cannot be read: " + win32ErrorText(static_cast<uint32_t>(error)));
}

class Win32Values final : public RegistryValues {
 public:
  std::optional<std::string> text(RegistryView view, const std::string& keyPath,
                                  const std::string& value) override {
    // Names the registry view outright, so the answer does not depend on whether this program is
    // built for 32 or 64 bits.
    const REGSAM bits = view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_QUERY_VALUE | bits, &opened) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    const KeyHandle key(opened);
    std::vector<char> data(MAX_PATH + 1);
    for (;;) {
      DWORD type = REG_NONE;
      // Set anew each round, because the call overwrites it with the value's byte count.
      auto size = static_cast<DWORD>(data.size());
      const LONG result = RegQueryValueExA(key.get(), value.c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &size);
      if (result == ERROR_FILE_NOT_FOUND) return std::string();
      if (result == ERROR_MORE_DATA) {
        // A 400-byte value does not fit the first 261 bytes: size comes back as 400, the buffer
        // grows to 401 and the query runs again. It loops because the value may grow in between.
        data.resize(static_cast<size_t>(size) + 1);
        continue;
      }
      if (result != ERROR_SUCCESS) fail(value, result);
      if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw RegistryError("the registry value \"" + value + "\" is not text");
      }
      // Stored with or without its terminating zero; the text ends at the first zero.
      const size_t length = static_cast<size_t>(size);
      // Eight characters stored with their zero give size 9 and a text of 8; stored without it,
      // size stops the scan at 8.
      return std::string(data.data(), strnlen(data.data(), length));
    }
  }
};

class Win32Registry final : public Registry {
 public:
  std::optional<std::string> installedPath() override { return windowsGameFolder(values_); }
  std::vector<std::string> placesLooked() override { return windowsGameKeys(); }

 private:
  Win32Values values_;
};

}  // namespace

Registry& systemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace qs
