#pragma once
// Runs qspatch in-process on string streams, as a test sees a run at the terminal.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/verbs.h"

namespace qs::test {

struct QspatchRun {
  int status;
  std::string out;
  std::string err;
};

// `typed`: what the user types, when standard input is a terminal; none means no terminal.
inline QspatchRun runQspatch(const std::vector<std::string>& args,
                             const std::optional<std::string>& typed = std::nullopt) {
  std::istringstream in(typed.value_or(""));
  std::ostringstream out;
  std::ostringstream err;
  cli::Streams io{in, out, err, typed.has_value()};
  const int status = cli::run(args, io);
  return {status, out.str(), err.str()};
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace qs::test
