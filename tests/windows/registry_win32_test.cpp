// The game's install folder as the real registry functions give it. The values are written
// by Wine's own reg.exe, as an installer would, so the test relies on nothing of ours to put
// them in the 32-bit view.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "registry_cases.h"
#include "running_under_wine.h"

namespace qs {
namespace {

using test::kGameRegistryKey;
using test::RegistryCase;

// Runs a command line and gives its exit code, or -1 when it cannot start.
int run(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Wine on a busy machine now and then fails to start a process: two more tries.
  for (int attempt = 0; !CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
       ++attempt) {
    if (attempt == 2) {
      const DWORD error = GetLastError();
      ADD_FAILURE() << "cannot start " << commandLine << ": error " << error;
      return -1;
    }
    Sleep(200);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// reg.exe with these arguments, each quoted (none ends in a backslash).
int runReg(const std::vector<std::string>& args) {
  std::string commandLine = "reg.exe";
  for (const std::string& arg : args) commandLine += " \"" + arg + "\"";
  return run(commandLine);
}

enum class View { Bits32, Bits64 };

const char* viewOption(View view) {
  return view == View::Bits32 ? "/reg:32" : "/reg:64";
}

// reg.exe add of "Installed Path" with the given type and data, in the given view.
void addValue(const std::string& type, const std::string& data, View view = View::Bits32) {
  ASSERT_EQ(runReg({"add", kGameRegistryKey, "/v", "Installed Path", "/t", type, "/d", data, "/f",
                    viewOption(view)}),
            0)
      << type << " " << data;
}

class RegistryWin32 : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::runningUnderWine()) {
      GTEST_SKIP() << "changes HKEY_LOCAL_MACHINE: runs only in the private Wine prefix";
    }
    removeKeys();
  }
  void TearDown() override {
    if (test::runningUnderWine()) removeKeys();
  }
  static void removeKeys() {
    for (const View view : {View::Bits32, View::Bits64}) {
      // Fails harmlessly when the key is not there.
      for (const char* key : {kGameRegistryKey, kGogKey, kSteamKey}) {
        runReg({"delete", key, "/f", viewOption(view)});
      }
    }
  }
  static constexpr const char* kGogKey = "HKLM\\SOFTWARE\\GOG.com\\Games\\1435828767";
  static constexpr const char* kSteamKey =
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 22320";
};

TEST_F(RegistryWin32, AnswersEachSharedCase) {
  for (const RegistryCase& c : test::sharedRegistryCases()) {
    SCOPED_TRACE(c.name);
    removeKeys();
    if (!c.regArgs.empty()) {
      ASSERT_EQ(runReg(c.regArgs), 0);
    }
    switch (c.answer) {
      case RegistryCase::Answer::Nothing:
        EXPECT_EQ(systemRegistry().installedPath(), std::nullopt);
        break;
      case RegistryCase::Answer::Text:
        EXPECT_EQ(systemRegistry().installedPath(), std::optional<std::string>(c.text));
        break;
      case RegistryCase::Answer::Error:
        EXPECT_THROW(systemRegistry().installedPath(), RegistryError);
        break;
    }
  }
}

TEST_F(RegistryWin32, ReadsEmptyLongAndExpandableText) {
  struct Case {
    const char* type;
    std::string data;
    std::string expected;
  };
  const Case cases[] = {
      {"REG_SZ", "", ""},
      // Longer than a path may be: read whole all the same.
      {"REG_SZ", "C:\\" + std::string(400, 'm'), "C:\\" + std::string(400, 'm')},
      // Text still, and handed over as stored, not expanded.
      {"REG_EXPAND_SZ", "%SystemDrive%\\Games\\Morrowind", "%SystemDrive%\\Games\\Morrowind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data);
    addValue(c.type, c.data);
    EXPECT_EQ(systemRegistry().installedPath(), std::optional<std::string>(c.expected));
  }
}

TEST_F(RegistryWin32, TheKeyOfThe64BitViewIsNotTheGames) {
  addValue("REG_SZ", "C:\\Games\\Morrowind64", View::Bits64);
  EXPECT_EQ(systemRegistry().installedPath(), std::nullopt);
  addValue("REG_SZ", "C:\\Games\\Morrowind", View::Bits32);
  EXPECT_EQ(systemRegistry().installedPath(), std::optional<std::string>("C:\\Games\\Morrowind"));
}

// GOG's and Steam's installers record the folder under their own keys, which the game's own
// value, once it is there, overrides.
TEST_F(RegistryWin32, WithoutTheGamesValueTheInstallersKeysNameTheFolder) {
  ASSERT_EQ(runReg({"add", kSteamKey, "/v", "InstallLocation", "/t", "REG_SZ", "/d",
                    "C:\\Steam\\steamapps\\common\\Morrowind", "/f", "/reg:64"}),
            0);
  EXPECT_EQ(systemRegistry().installedPath(),
            std::optional<std::string>("C:\\Steam\\steamapps\\common\\Morrowind"));
  ASSERT_EQ(
      runReg({"add", kGogKey, "/v", "path", "/t", "REG_SZ", "/d", "C:\\GOG", "/f", "/reg:32"}), 0);
  EXPECT_EQ(systemRegistry().installedPath(), std::optional<std::string>("C:\\GOG"));
  addValue("REG_SZ", "C:\\Games\\Morrowind");
  EXPECT_EQ(systemRegistry().installedPath(), std::optional<std::string>("C:\\Games\\Morrowind"));
}

TEST_F(RegistryWin32, AValueOfAnotherTypeIsAnError) {
  const std::pair<const char*, const char*> values[] = {
      {"REG_QWORD", "1"}, {"REG_BINARY", "433A5C"}, {"REG_MULTI_SZ", "C:\\Games\\0D:\\Games"}};
  for (const auto& [type, data] : values) {
    SCOPED_TRACE(type);
    addValue(type, data);
    EXPECT_THROW(systemRegistry().installedPath(), RegistryError);
  }
}

}  // namespace
}  // namespace qs
