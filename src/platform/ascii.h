#pragma once
// Texts read from files (tags, models, IDs, extensions, file and key names) compare
// after lower-casing the letters A to Z only, as whole byte strings; nothing else folds.

#include <string_view>

namespace qs {

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

constexpr bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace qs
