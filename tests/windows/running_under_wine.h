#pragma once
// Whether the test runs under Wine. Tests that change machine-wide state (the registry) run
// only there, in the private prefix of scripts/test_windows.sh, never on a real Windows.

#include <windows.h>

namespace qs::test {

inline bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace qs::test
