// The code-page tables against the Windows API's own conversion, byte by byte, the codes the
// pages leave undefined included.

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace qs {
namespace {

TEST(CodePageAgreement, EveryByteAsMultiByteToWideCharConvertsIt) {
  struct Page {
    CodePage codePage;
    UINT windows;
  };
  constexpr Page kPages[] = {
      {CodePage::Windows1250, 1250},
      {CodePage::Windows1251, 1251},
      {CodePage::Windows1252, 1252},
  };
  for (const Page& page : kPages) {
    for (int code = 1; code < 256; ++code) {
      const char byte = static_cast<char>(code);
      wchar_t unit = 0;
      ASSERT_EQ(MultiByteToWideChar(page.windows, 0, &byte, 1, &unit, 1), 1)
          << page.windows << " byte " << code;
      EXPECT_EQ(int{unicodeOf(byte, page.codePage)}, static_cast<int>(unit))
          << page.windows << " byte " << code;
    }
  }
}

}  // namespace
}  // namespace qs
