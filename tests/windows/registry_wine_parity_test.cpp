// The Linux registry reader on a registry that Wine itself wrote: for each shared case it must
// answer as the Win32 reader does in the same prefix, the Windows path turned into the host
// path that Wine gives it.

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/wine_registry.h"
#include "registry_cases.h"
#include "wine_prefix_run.h"

namespace qs {
namespace {

using test::RegistryCase;

// Code page 1252 text as UTF-8, for the cases' letters (those of Latin-1).
std::string utf8Of(std::string_view ansi) {
  std::string out;
  for (const char c : ansi) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// Where Wine puts a path of drive C: the prefix's drive_c folder.
std::string hostPathInPrefix(const std::filesystem::path& prefix, std::string windowsPath) {
  EXPECT_TRUE(windowsPath.starts_with("C:\\")) << windowsPath;
  std::string rest = utf8Of(windowsPath.substr(2));
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return (prefix / "drive_c").string() + rest;
}

TEST(RegistryUnderWine, LinuxReaderAnswersEachSharedCaseAsWin32Does) {
  const auto prefix = test::privateWinePrefix();
  if (!prefix) GTEST_SKIP() << "needs the private prefix of scripts/test_windows.sh";
  for (const RegistryCase& c : test::sharedRegistryCases()) {
    SCOPED_TRACE(c.name);
    for (const char* view : {"/reg:32", "/reg:64"}) {
      test::runWine({"reg", "delete", test::kGameRegistryKey, "/f", view}, *prefix);
    }
    if (!c.regArgs.empty()) {
      std::vector<std::string> args = {"reg"};
      for (const std::string& arg : c.regArgs) args.push_back(utf8Of(arg));
      const test::ProgramRun added = test::runWine(args, *prefix);
      ASSERT_EQ(added.status, 0) << added.err;
    }
    test::stopWineServer();

    WineRegistry registry(prefix->string());
    switch (c.answer) {
      case RegistryCase::Answer::Nothing:
        EXPECT_EQ(registry.installedPath(), std::nullopt);
        break;
      case RegistryCase::Answer::Text:
        EXPECT_EQ(
            registry.installedPath(),
            std::optional<std::string>(c.text.empty() ? "" : hostPathInPrefix(*prefix, c.text)));
        break;
      case RegistryCase::Answer::Error:
        EXPECT_THROW(registry.installedPath(), RegistryError);
        break;
    }
  }
}

// A prefix that Wine made under an English locale says 1252 where the reader looks for it.
TEST(RegistryUnderWine, CodePageOfAPrefixWineMade) {
  const auto prefix = test::privateWinePrefix();
  if (!prefix) GTEST_SKIP() << "needs the private prefix of scripts/test_windows.sh";
  test::stopWineServer();
  EXPECT_EQ(WineRegistry(prefix->string()).ansiCodePage(), "1252");
}

}  // namespace
}  // namespace qs
