#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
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
  // Not _isatty: it says yes for every character device, NUL among them, and qspatch would
  // then ask a question that nobody can answer.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
  return ::isatty(0) == 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qs::cli::Streams io{std::cin, std::cout, std::cerr, standardInputIsTerminal()};
  try {
    return qs::cli::run(args, io, qs::cli::systemServices());
  } catch (const std::exception& error) {
    std::cerr << "qspatch: " << error.what() << '\n';
    return qs::cli::kExitUnreadable;
  }
}
