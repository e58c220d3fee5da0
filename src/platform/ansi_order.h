#pragma once
// The order of sorted lists: Windows' lstrcmpA for ANSI text in the user locale
// (en-US, code page 1252), its "word sort". Compares C strings: a zero byte ends the text.

#include <cstddef>
#include <span>
#include <string_view>

namespace qs {

// Negative, zero or positive, as lstrcmpA(a, b). On Windows it is lstrcmpA itself.
int ansiCompare(std::string_view a, std::string_view b);

// The same order from tables of code page 1252, without the Windows API: ansiCompare
// everywhere else, and on Windows what is checked against the real function.
int portableAnsiCompare(std::string_view a, std::string_view b);

// Writes the primary weights of `text` (up to a zero byte), one nonzero byte each, to the
// start of `weights`, as many as fit, and returns how many the whole text has. Where the
// weights of two texts differ, or only their first n, each side zero-padded to n bytes,
// their byte order is ansiCompare's; where they are equal only ansiCompare can tell. So a
// few leading weights sort most texts with integer comparisons. On Windows too, where
// ansiCompare is the system's own: tests hold the weights to it there.
std::size_t primaryWeights(std::string_view text, std::span<char> weights);

}  // namespace qs
