#pragma once
// The order of sorted lists: Windows' lstrcmpA for ANSI text in the user locale
// (en-US, code page 1252), its "word sort". Compares C strings: a zero byte ends the text.

#include <string_view>

namespace qs {

// Negative, zero or positive, as lstrcmpA(a, b). On Windows it is lstrcmpA itself.
int ansiCompare(std::string_view a, std::string_view b);

// The same order from tables of code page 1252, without the Windows API: ansiCompare
// everywhere else, and on Windows what is checked against the real function.
int portableAnsiCompare(std::string_view a, std::string_view b);

}  // namespace qs
