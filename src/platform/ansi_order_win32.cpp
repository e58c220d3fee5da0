#include <windows.h>

#include <array>
#include <string>

#include "platform/ansi_order.h"

namespace qs {

namespace {

// A text with the terminating zero lstrcmpA needs: in `room` when it fits, which spares the
// sort of a large list two allocations per compare.
class CText {
 public:
  explicit CText(std::string_view text) : inRoom_(text.size() < room_.size()) {
    if (inRoom_) {
      text.copy(room_.data(), text.size());
      room_[text.size()] = '\0';
    } else {
      long_.assign(text);
    }
  }
  const char* c_str() const { return inRoom_ ? room_.data() : long_.c_str(); }

 private:
  std::array<char, 256> room_{};
  bool inRoom_;
  std::string long_;
};

}  // namespace

std::optional<CodePage> userLocaleOrder() {
  const LCID locale = GetUserDefaultLCID();
  if (GetThreadLocale() != locale) return std::nullopt;
  const struct {
    WORD language;
    UINT ansiCodePage;
    CodePage codePage;
  } proven[] = {
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 1252, CodePage::Windows1252},
      {MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), 1251, CodePage::Windows1251},
      {MAKELANGID(LANG_POLISH, SUBLANG_POLISH_POLAND), 1250, CodePage::Windows1250},
  };
  for (const auto& p : proven) {
    if (locale == MAKELCID(p.language, SORT_DEFAULT) && GetACP() == p.ansiCodePage) {
      return p.codePage;
    }
  }
  return std::nullopt;
}

// The real function, which reads each text up to its first zero byte. Equal bytes are
// equal texts to it, and such ties are common in a list.
int windowsAnsiCompare(std::string_view a, std::string_view b) {
  a = a.substr(0, a.find('\0'));
  b = b.substr(0, b.find('\0'));
  if (a == b) return 0;
  const CText x(a);
  const CText y(b);
  return lstrcmpA(x.c_str(), y.c_str());
}

}  // namespace qs
