// How long patching a large module takes, whole (re-index, backup, rewrite, replace),
// against copying the same file twice in 1 MiB blocks with the flushes the rewrite makes
// (each copy flushed, moved into place in one step, its folder flushed).
//   bench_patch [--size MB] [--seed N] [--repeat N] [--work DIR]
// Last line: "bench patch ratio R", R = the median of patch time / two-copy time over
// pairs run back to back (the disk's write-back state drifts between pairs).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "bench_args.h"
#include "module/reference_file.h"
#include "module_generator.h"
#include "patch/rewriter.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "support/patch_run.h"

namespace qs::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBlock = size_t{1} << 20;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One copy as the backup is made: a temporary name, 1 MiB blocks, flushed, moved.
void copyFlushed(FileSystem& files, const std::string& from, const std::string& to) {
  const std::string temp = to + ".tmp";
  if (files.exists(temp)) files.remove(temp);
  {
    const std::unique_ptr<InputFile> in = files.openRead(from);
    const std::unique_ptr<OutputFile> out = files.createNew(temp);
    std::vector<char> block(kBlock);
    for (uint64_t done = 0; done < in->size();) {
      const size_t part = static_cast<size_t>(std::min<uint64_t>(kBlock, in->size() - done));
      in->readAt(done, block.data(), part);
      out->write(std::string_view(block.data(), part));
      done += part;
    }
    out->flush();
    out->close();
  }
  files.replace(temp, to);
  files.flushFolder(std::string(folderPart(to)));
}

double timeTwoCopies(FileSystem& files, const std::string& module, const std::string& work) {
  const auto start = Clock::now();
  copyFlushed(files, module, work + "/copy_one.esp");
  copyFlushed(files, module, work + "/copy_two.esp");
  return millisecondsSince(start);
}

double timePatch(FileSystem& files, const std::string& module, const std::string& reference,
                 const RefTable& lvref) {
  const auto start = Clock::now();
  const PatchOutcome outcome = test::patchAsSaved(files, module, reference, lvref);
  if (outcome.result == PatchResult::kOpenFailed) throw std::runtime_error("cannot open " + module);
  if (outcome.result != PatchResult::kRewritten) {
    throw std::runtime_error("the module was not patched: " + outcome.detail +
                             std::string(refusalReason(outcome.refusal)));
  }
  return millisecondsSince(start);
}

int run(int argc, char** argv) {
  const Args args = Args::parse(argc, argv, {"size", "seed", "repeat", "work"});
  const uint64_t megabytes = args.number("size", 200);
  const auto repeat = static_cast<int>(std::max<uint64_t>(1, args.number("repeat", 7)));
  const std::string work = args.text("work", ".");
  const std::string original = work + "/bench_patch_original.esp";
  const std::string module = work + "/bench_patch.esp";
  const std::string reference = referenceFilePath();

  ModuleMix mix;
  mix.targetBytes = megabytes * 1000 * 1000;
  mix.seed = static_cast<uint32_t>(args.number("seed", 1));
  writeModuleFile(original, mix);

  FileSystem& files = systemFileSystem();
  const RefTable lvref = test::loadReference(files, reference);
  // Each patch starts from the unpatched module, put back untimed.
  const auto restore = [&] { copyFlushed(files, original, module); };

  restore();
  timePatch(files, module, reference, lvref);  // warms the cache and the code paths
  timeTwoCopies(files, original, work);
  std::vector<double> patches;
  std::vector<double> copies;
  std::vector<double> ratios;
  for (int i = 0; i < repeat; ++i) {
    restore();
    // Nothing written before may reach the disk inside a timed flush.
    ::sync();
    patches.push_back(timePatch(files, module, reference, lvref));
    ::sync();
    copies.push_back(timeTwoCopies(files, original, work));
    ratios.push_back(patches.back() / copies.back());
  }
  const double patchMs = median(patches);
  const double copyMs = median(copies);
  for (const std::string& path :
       {original, module, backupPath(module), work + "/copy_one.esp", work + "/copy_two.esp"}) {
    if (files.exists(path)) files.remove(path);
  }

  std::printf("two flushed copies, 1 MiB blocks: %8.1f ms (median of %d)\n", copyMs, repeat);
  std::printf("patch (index, backup, rewrite):   %8.1f ms (median of %d)\n", patchMs, repeat);
  std::printf("bench patch ratio %.2f\n", median(ratios));
  return 0;
}

}  // namespace
}  // namespace qs::bench

int main(int argc, char** argv) {
  return qs::bench::runReporting("bench_patch", argc, argv, qs::bench::run);
}
