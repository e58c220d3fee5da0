#pragma once
// Bytes on one line of qspatch's output, the same rule for every verb and every text (paths,
// a module's texts, table cells, reasons): a byte below 0x20, DEL, and every byte from 0x80 on
// that is not part of a well-formed UTF-8 character from U+00A0 on become \xNN (two upper-case
// hex digits); so does a backslash that "x" and two hex digits follow, which would otherwise
// read as an escape. Every other byte stays, a Windows path's backslashes among them. Read
// back, \xHH is the byte HH and any other backslash is itself: each line gives exactly the
// bytes it was made from.

#include <string>
#include <string_view>

namespace qs::cli {

void appendEscaped(std::string& out, std::string_view bytes);

inline std::string escaped(std::string_view bytes) {
  std::string out;
  appendEscaped(out, bytes);
  return out;
}

}  // namespace qs::cli
