#pragma once
// The verbs of qspatch. Each takes its arguments after the verb and returns the exit
// status: 0 done (nothing needs patching), 1 a file could not be read, 2 a usage error,
// 3 some module needs patching.

#include <iosfwd>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/escape.h"
#include "cli/services.h"

namespace qs::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUnreadable = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNeedsPatch = 3;

struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive;          // standard input is a terminal
  bool errTerminal = false;  // err is a terminal: long walks show their progress there
};

using Args = std::span<const std::string>;

// A module too large for the memory there is: the run ends on this, exit status 1.
class NotEnoughMemory : public std::runtime_error {
 public:
  explicit NotEnoughMemory(const std::string& path)
      : std::runtime_error("not enough memory to index " + escaped(path)) {}
};

// Runs `index` (a walk of the module at `path`), turning std::bad_alloc into NotEnoughMemory.
template <class Index>
auto indexing(const std::string& path, Index&& index) -> decltype(index()) {
  try {
    return index();
  } catch (const std::bad_alloc&) {
    throw NotEnoughMemory(path);
  }
}

int runIndex(Args args, Streams& io, const Services& services);
int runRef(Args args, Streams& io, const Services& services);
int runScan(Args args, Streams& io, const Services& services);
int runPatch(Args args, Streams& io, const Services& services);
int runRestore(Args args, Streams& io, const Services& services);

// Each verb's usage, which `qspatch VERB --help` prints.
extern const std::string_view kIndexUsage;
extern const std::string_view kRefUsage;
extern const std::string_view kScanUsage;
extern const std::string_view kPatchUsage;
extern const std::string_view kRestoreUsage;

// The whole command line after the program name.
int run(Args args, Streams& io, const Services& services);

}  // namespace qs::cli
