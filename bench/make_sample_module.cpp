// Writes a synthetic module: make_sample_module [--size BYTES] [--seed N] [--mix usual|small]
// FILE.
// The default is a small plugin of a dozen records that `make run` shows.
#include <iostream>

#include "bench_args.h"
#include "module_generator.h"

int main(int argc, char** argv) {
  try {
    const auto args = qs::bench::Args::parse(argc, argv, {"size", "seed", "mix"});
    if (args.positional.size() != 1) {
      std::cerr << "usage: make_sample_module [--size BYTES] [--seed N] [--mix usual|small] FILE\n";
      return 2;
    }
    qs::bench::ModuleMix mix =
        qs::bench::namedMix(args.text("mix", "usual"), args.number("size", 12 * 1024),
                            static_cast<uint32_t>(args.number("seed", 1)));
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
