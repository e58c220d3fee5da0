#pragma once
// The order of sorted lists: Windows' lstrcmpA for ANSI text in the user locale
// (en-US, code page 1252), its "word sort". Compares C strings: a zero byte ends the text.

#include <string_view>

namespace qs {

// Negative, zero or positive, as lstrcmpA(a, b).
int ansiCompare(std::string_view a, std::string_view b);

}  // namespace qs
