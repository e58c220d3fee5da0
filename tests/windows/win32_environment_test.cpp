// The locale the captured Windows answers were taken in: lstrcmpA and the ANSI functions
// depend on it, so a run in another locale would test something else.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

TEST(Win32Environment, UserLocaleIsEnglishUsWithCodePage1252) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
  EXPECT_EQ(std::wstring(name), L"en-US");
  EXPECT_EQ(GetACP(), 1252u);
}

}  // namespace
}  // namespace qs
