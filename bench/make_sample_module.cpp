// Writes a synthetic module: make_sample_module [--size BYTES] [--seed N]
// [--mix usual|small|save] FILE.
// The default is a small plugin of a dozen records that `make run` shows. With
// --folder modules (33 plugins and saved games, 2 KB to 20 MiB) or --folder plugins
// (--count small plugins, 1,600 by default) it fills the folder FILE names instead.
#include <filesystem>
#include <iostream>

#include "bench_args.h"
#include "module_generator.h"

int main(int argc, char** argv) {
  try {
    const auto args =
        qs::bench::Args::parse(argc, argv, {"size", "seed", "mix", "folder", "count"});
    if (args.positional.size() != 1) {
      std::cerr << "usage: make_sample_module [--size BYTES] [--seed N] [--mix usual|small|save] "
                   "FILE\n"
                   "       make_sample_module --folder modules|plugins [--count N] [--seed N] "
                   "FOLDER\n";
      return 2;
    }
    const auto seed = static_cast<uint32_t>(args.number("seed", 1));
    const std::string folder = args.text("folder", "");
    if (!folder.empty()) {
      std::filesystem::create_directories(args.positional[0]);
      if (folder != "modules" && folder != "plugins") {
        throw std::invalid_argument("--folder: \"modules\" or \"plugins\", not " + folder);
      }
      const auto written =
          folder == "modules"
              ? qs::bench::writeModuleFolder(args.positional[0], seed)
              : qs::bench::writeSmallPlugins(args.positional[0],
                                             static_cast<int>(args.number("count", 1600)), seed);
      std::cerr << "make_sample_module: " << written.size() << " modules in " << args.positional[0]
                << '\n';
      return 0;
    }
    qs::bench::ModuleMix mix =
        qs::bench::namedMix(args.text("mix", "usual"), args.number("size", 12 * 1024), seed);
    // Short texts keep a small sample readable when its tables are printed.
    if (mix.targetBytes < 1024 * 1024) {
      mix.maxTextBytes = 600;
      mix.minTextBytes = -1;
    }
    const qs::bench::GeneratedModule made = qs::bench::writeModuleInBlocks(args.positional[0], mix);
    std::cerr << "make_sample_module: " << args.positional[0] << ": " << made.bytes << " bytes, "
              << made.records << " records, " << made.books << " books (" << made.scriptedBooks
              << " with a script)\n";
  } catch (const std::exception& error) {
    std::cerr << "make_sample_module: " << error.what() << '\n';
    return 2;
  }
  return 0;
}
