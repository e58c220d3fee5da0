#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <iostream>
#include <string>
#include <vector>

#include "cli/verbs.h"

namespace {

bool standardInputIsTerminal() {
#ifdef _WIN32
  return _isatty(0) != 0;
#else
  return ::isatty(0) == 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qs::cli::Streams io{std::cin, std::cout, std::cerr, standardInputIsTerminal()};
  try {
    return qs::cli::run(args, io);
  } catch (const std::exception& error) {
    std::cerr << "qspatch: " << error.what() << '\n';
    return qs::cli::kExitUnreadable;
  }
}
