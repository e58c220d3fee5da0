#pragma once
// The few options the benchmark programs and the sample maker take: --name VALUE pairs
// and positional arguments, with a one-line error for anything else.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs::bench {

struct Args {
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;

  // `known` lists the option names (without "--") that take a value.
  static Args parse(int argc, char** argv, const std::vector<std::string>& known) {
    Args args;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.rfind("--", 0) != 0) {
        args.positional.push_back(arg);
        continue;
      }
      const std::string name = arg.substr(2);
      bool isKnown = false;
      for (const std::string& k : known) isKnown = isKnown || k == name;
      if (!isKnown || i + 1 >= argc) throw std::invalid_argument("unknown or incomplete " + arg);
      args.options[name] = argv[++i];
    }
    return args;
  }

  uint64_t number(const std::string& name, uint64_t fallback) const {
    const auto found = options.find(name);
    if (found == options.end()) return fallback;
    size_t used = 0;
    const uint64_t value = std::stoull(found->second, &used);
    if (used != found->second.size()) throw std::invalid_argument("--" + name + ": not a number");
    return value;
  }
  std::string text(const std::string& name, const std::string& fallback) const {
    const auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
  }
};

// Runs a benchmark's body and turns a failure into one line on stderr and status 1.
inline int runReporting(const char* name, int argc, char** argv, int (*body)(int, char**)) {
  try {
    return body(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    return 1;
  }
}

}  // namespace qs::bench
