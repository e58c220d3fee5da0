#pragma once
// Bytes on one line of qspatch's output: the bytes a line cannot hold as they are
// become \xNN (two upper-case hex digits); which bytes those are depends on the text.

#include <string>
#include <string_view>

namespace qs::cli {

enum class Escape {
  kControl,   // paths: control bytes and DEL (the rest is the system's own encoding)
  kNonAscii,  // texts from a module: also the bytes from 0x80 on, which are in no known encoding
  kCell,      // table cells: also the backslash, so that every cell reads back unambiguously
};

void appendEscaped(std::string& out, std::string_view bytes, Escape which);

inline std::string escaped(std::string_view bytes, Escape which) {
  std::string out;
  appendEscaped(out, bytes, which);
  return out;
}

inline std::string printablePath(std::string_view path) {
  return escaped(path, Escape::kControl);
}

}  // namespace qs::cli
