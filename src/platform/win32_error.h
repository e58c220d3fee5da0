#pragma once
// The text Windows gives for a system error code, for the messages of FileError and
// RegistryError. Windows builds only.

#include <cstdint>
#include <string>

namespace qs {

// The system's message for `error` without its line break, or "error N" when it has none.
std::string win32ErrorText(uint32_t error);

}  // namespace qs
