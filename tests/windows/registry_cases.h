#pragma once
// Registry states that both registry readers must answer alike: the Win32 one in the private
// Wine prefix, and the Linux one reading that prefix's system.reg. Each state is made by
// Wine's reg.exe from an empty prefix, as an installer would make it.

#include <string>
#include <vector>

namespace qs::test {

inline constexpr const char* kGameRegistryKey = "HKLM\\Software\\Bethesda Softworks\\Morrowind";

struct RegistryCase {
  enum class Answer { Nothing, Text, Error };
  const char* name;
  // Arguments of one "reg.exe" run after the game's key was deleted in both views (none: no
  // run), text in code page 1252.
  std::vector<std::string> regArgs;
  Answer answer;
  std::string text;  // the Win32 answer, for Answer::Text
};

inline std::vector<RegistryCase> sharedRegistryCases() {
  using Answer = RegistryCase::Answer;
  const auto value = [](const char* type, std::string data) {
    return std::vector<std::string>{"add", kGameRegistryKey, "/v", "Installed Path", "/t", type,
                                    "/d",  std::move(data),  "/f", "/reg:32"};
  };
  return {
      {"NoKey", {}, Answer::Nothing, ""},
      {"KeyWithoutTheValue", {"add", kGameRegistryKey, "/f", "/reg:32"}, Answer::Text, ""},
      {"Text", value("REG_SZ", "C:\\Program Files (x86)\\Bethesda Softworks\\Morrowind"),
       Answer::Text, "C:\\Program Files (x86)\\Bethesda Softworks\\Morrowind"},
      {"TextBeyondAscii", value("REG_SZ", "C:\\Spiele\\Morrowind \xE9"), Answer::Text,
       "C:\\Spiele\\Morrowind \xE9"},
      {"Number", value("REG_DWORD", "1"), Answer::Error, ""},
  };
}

}  // namespace qs::test
