// Any bytes as a module: the fast Loadsource must give, cell for cell and failure for failure,
// what the plain walk of the tests gives, by each of its lanes, and the patch check must
// take whatever it left.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "module/module_index.h"
#include "module/reference_file.h"
#include "patch/patch_check.h"
#include "support/patch_cases.h"
#include "support/reference_walk.h"

namespace {

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG and a broken one
// reaches the fuzzer as a crash.
void check(bool condition) {
  if (!condition) std::abort();
}

// Records what the walk reports. max starts at -1 so that an empty input, whose maximum must be 0,
// differs from a walk that never set one.
class Positions : public qs::WalkObserver {
 public:
  std::vector<int64_t> seen;
  int64_t max = -1;
  void setProgressMax(int64_t value) override { max = value; }
  void setProgressPosition(int64_t position) override {
    if (position != 0) seen.push_back(position);
  }
};

const qs::RefTable& referenceTable() {
  // Built on the first input and kept for the life of the process, so later inputs don't pay for
  // loading it again.
  static const qs::RefTable table = [] {
    qs::ReadStream stream = qs::ReadStream::fromBytes(qs::test::patchCaseReference());
    qs::RefTable lvref;
    qs::WalkObserver quiet;
    qs::Loaddat(stream, lvref, quiet);
    return lvref;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qs::ReadStream plain = qs::ReadStream::fromBytes(bytes);
  const qs::test::WalkText expected = qs::test::referenceWalk(plain);

  // The walk in turn, and the one pass of a large module in pieces small enough for the
  // rows to be filled from guesses.
  for (const qs::WalkSplit& split : {qs::WalkSplit{}, qs::WalkSplit{0, 16}, qs::WalkSplit{0, 96}}) {
    qs::ReadStream fast = qs::ReadStream::fromBytes(bytes);
    qs::ModuleIndex index;
    qs::ReportList lvdisplay = qs::makeBookDisplayList();
    Positions observer;
    qs::Loadsource(fast, index, lvdisplay, observer, split);

    qs::test::WalkText got = qs::test::walkText(index, lvdisplay);
    got.positions = observer.seen;
    check(got == expected);

    check(observer.max == static_cast<int64_t>(size));
    check(fast.isOpen() == !index.walkFailed);
    check(index.fileSize == static_cast<int64_t>(size));
    check(index.walkEnd == (expected.positions.empty() ? 0 : expected.positions.back()));
    check(index.readToEnd() == (!expected.failed && index.walkEnd == index.fileSize));

    (void)qs::needsPatch(index, referenceTable());
  }
  return 0;
}
