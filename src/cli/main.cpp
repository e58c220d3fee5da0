/*
 * Passes the arguments after the program's name and the standard streams to run; an exception that
 * leaves run becomes a message on stderr and kExitUnreadable.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qs::cli::Streams io{std::cin, std::cout, std::cerr, qs::isTerminal(0), qs::isTerminal(2)};
  try {
    return qs::cli::run(args, io, qs::systemServices());
  } catch (const std::exception& error) {
    std::cerr << "qspatch: " << error.what() << '\n';
    return qs::cli::kExitUnreadable;
  }
}
