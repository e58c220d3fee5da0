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

bool isTerminal(int descriptor) {
#ifdef _WIN32
  // Not _isatty: it says yes for every character device, NUL among them, and qspatch would
  // then ask a question that nobody can answer.
  DWORD mode = 0;
  const DWORD handle = descriptor == 0 ? STD_INPUT_HANDLE : STD_ERROR_HANDLE;
  return GetConsoleMode(GetStdHandle(handle), &mode) != 0;
#else
  return ::isatty(descriptor) == 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qs::cli::Streams io{std::cin, std::cout, std::cerr, isTerminal(0), isTerminal(2)};
  try {
    return qs::cli::run(args, io, qs::cli::systemServices());
  } catch (const std::exception& error) {
    std::cerr << "qspatch: " << error.what() << '\n';
    return qs::cli::kExitUnreadable;
  }
}
