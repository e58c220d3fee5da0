#pragma once
// The Windows code pages that the game's editions keep their text in: 1252 for the western
// ones, 1250 for Polish, 1251 for Russian. Module bytes are never converted; only what is
// shown, and the names the game's settings give to files, pass through these tables.

#include <optional>
#include <string>
#include <string_view>

namespace qs {

enum class CodePage { Windows1250, Windows1251, Windows1252 };

inline constexpr CodePage kDefaultCodePage = CodePage::Windows1252;

// The code page that a Windows "ACP" value names ("1251"); nothing for any other value.
std::optional<CodePage> codePageOfAcp(std::string_view acp);
// The code page of an encoding name as OpenMW's encoding= setting writes it ("win1251").
std::optional<CodePage> codePageNamed(std::string_view name);
std::string_view encodingName(CodePage codePage);

// The UTF-16 unit of one byte, as Windows converts it: a code the page leaves undefined
// stands for the control character of the same number.
char16_t unicodeOf(char byte, CodePage codePage);
std::string utf8Of(std::string_view bytes, CodePage codePage);
// One code point as UTF-8 (a lone surrogate as the three bytes of its number).
void appendUtf8(std::string& out, char32_t code);

// A file name in the game's code page as the host's file system names it: on Windows as it
// is (the ANSI file functions take it so); elsewhere in UTF-8, as Wine turns a program's
// ANSI names into the names of host files.
std::string hostFileName(std::string_view bytes, CodePage codePage);

}  // namespace qs
