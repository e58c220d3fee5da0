#pragma once
// The order of sorted lists: Windows' lstrcmpA for ANSI text in the user locale, its "word
// sort". Compares C strings: a zero byte ends the text. The order is proven for the user
// locale of each edition's code page (1252 en-US, 1251 ru-RU, 1250 pl-PL) by tables that
// agree with the real function; on Linux the game's code page picks the table.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/code_page.h"

namespace qs {

// Negative, zero or positive, as lstrcmpA(a, b). On Windows it is lstrcmpA itself.
int ansiCompare(std::string_view a, std::string_view b);

// The same order from the tables of `codePage`, without the Windows API: ansiCompare on
// Linux, and on Windows what is checked against the real function.
int portableAnsiCompare(std::string_view a, std::string_view b, CodePage codePage);

// Linux: the order of ansiCompare and primaryWeights from now on, that of the game's code
// page (1252 until set). Lists and tables sorted before keep the order they were sorted in.
// On Windows nothing: there the user locale orders, as lstrcmpA does.
void setAnsiOrder(CodePage codePage);
// The table that ansiCompare follows. On Windows that of the user locale, and nothing in a
// locale without a proven table: there every text has no primary weights and only lstrcmpA
// orders.
std::optional<CodePage> ansiOrder();

// Writes the primary weights of `text` (up to a zero byte), one nonzero byte each, to the
// start of `weights`, as many as fit, and returns how many the whole text has. Where the
// weights of two texts differ, or only their first n, each side zero-padded to n bytes,
// their byte order is ansiCompare's; where they are equal only ansiCompare can tell. So a
// few leading weights sort most texts with integer comparisons. On Windows too, where
// ansiCompare is the system's own: tests hold the weights to it there.
std::size_t primaryWeights(std::string_view text, std::span<char> weights);

// Windows only (ansi_order_win32.cpp), for the two above there:
// The code page whose table is lstrcmpA's order here: the user locale (and the thread's,
// which the function compares in) is that edition's and the ANSI code page its own.
std::optional<CodePage> userLocaleOrder();
// lstrcmpA itself.
int windowsAnsiCompare(std::string_view a, std::string_view b);

}  // namespace qs
