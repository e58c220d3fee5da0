#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/verbs.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qs::cli::Streams io{std::cin, std::cout, std::cerr, ::isatty(0) == 1};
  try {
    return qs::cli::run(args, io);
  } catch (const std::exception& error) {
    std::cerr << "qspatch: " << error.what() << '\n';
    return qs::cli::kExitUnreadable;
  }
}
