// qspatch over many modules on the machine's own file system works on several at once; over
// any other file system one at a time. Both must print the same lines and leave the same
// files, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/helper_threads.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::Lines;

// The machine's files, but not as systemFileSystem() itself: the verbs go one at a time.
class OneAtATime final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    return disk_.openRead(path);
  }
  std::unique_ptr<InputFile> openHeld(const std::string& path) override {
    return disk_.openHeld(path);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    return disk_.createNew(path);
  }
  bool exists(const std::string& path) override { return disk_.exists(path); }
  FileStatus status(const std::string& path) override { return disk_.status(path); }
  void remove(const std::string& path) override { disk_.remove(path); }
  void replace(const std::string& from, const std::string& to) override { disk_.replace(from, to); }
  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override {
    disk_.setTimes(path, lastAccess, lastWrite);
  }
  void setPermissions(const std::string& path, uint32_t permissions) override {
    disk_.setPermissions(path, permissions);
  }
  void flushFolder(const std::string& folder) override { disk_.flushFolder(folder); }
  void setOwner(const std::string& path, uint32_t owner, uint32_t group) override {
    disk_.setOwner(path, owner, group);
  }
  std::vector<std::string> list(const std::string& folder) override { return disk_.list(folder); }
  std::string resolveLinks(const std::string& path) override { return disk_.resolveLinks(path); }

 private:
  FileSystem& disk_ = systemFileSystem();
};

// A module past the size from which the calling thread walks it alone, with its helpers:
// one book to patch behind a long record.
std::string largeModule() {
  const std::string filler(size_t{5} << 20, 'x');
  return test::headerRecord() + test::record("MISC", test::subrecord("DATA", filler)) +
         test::bookRecord({});
}

// The folder every run starts from: each patch case several times over (so the tasks
// overlap), an empty file, a file that is no module, one cut short, large modules among
// them and, where links can be made, an entry that cannot be opened.
void layOut(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  };
  const std::vector<test::PatchCase> cases = test::patchCases();
  for (int copy = 0; copy < 5; ++copy) {
    const std::string prefix = std::to_string(copy) + " ";
    for (const test::PatchCase& c : cases) write(prefix + c.name, c.module);
    write(prefix + "empty.esp", "");
    write(prefix + "notes.ess", "Not a saved game.\n");
    const std::string whole = test::headerRecord() + test::bookRecord({});
    write(prefix + "cut.esp", whole.substr(0, whole.size() - 3));
  }
  write("1 large.esp", largeModule());
  write("3 large.ess", largeModule());
  // An existing backup: without --yes and without a terminal that module stays as it is.
  for (const test::PatchCase& c : cases) {
    if (c.needsPatch && c.name.ends_with(".esp")) {
      write("2 " + c.name + ".bak", c.module);
      break;
    }
  }
  if constexpr (!kBuiltForWindows) {
    std::filesystem::create_symlink(folder / "nowhere", folder / "4 gone.esp");
  }
}

struct Outcome {
  std::string printed;                       // status, standard output and error
  std::map<std::string, std::string> files;  // the folder afterwards
};

Outcome runOver(FileSystem& fileSystem, const test::TempDir& root, const Lines& args) {
  const std::filesystem::path folder = root.path() / "modules";
  layOut(folder);
  std::filesystem::remove(root.file("lone.esp.bak"));
  root.write("lone.esp", test::headerRecord() + test::bookRecord({}));
  test::FakeRegistry registry;
  const cli::Services services{fileSystem, registry, root.file("ref.dat")};
  Lines line;
  for (const std::string& arg : args) line.push_back(arg == "FOLDER" ? folder.string() : arg);
  const test::QspatchRun run = test::runQspatch(line, services);
  Outcome outcome;
  outcome.printed = std::to_string(run.status) + "\n--out\n" + run.out + "--err\n" + run.err;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string bytes;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    outcome.files[entry.path().filename().string()] = bytes;
  }
  return outcome;
}

TEST(ManyModules, AtOnceTheLinesAndFilesAreThoseOfOneAtATime) {
  if (usableProcessors() < 2) GTEST_SKIP() << "one processor: the scan goes one at a time";
  const test::TempDir root;
  root.write("ref.dat", test::patchCaseReference());
  const std::string lone = root.file("lone.esp");
  const std::string missing = root.file("missing.esp");
  const std::vector<Lines> runs = {
      {"scan", "--ref", "REF", "FOLDER"},
      {"scan", "--books", "--ref", "REF", lone, "FOLDER", missing},
      {"scan", "--ref", "REF", missing, "FOLDER", lone, "FOLDER"},
      {"patch", "--yes", "--ref", "REF", "FOLDER"},
      {"patch", "--ref", "REF", "FOLDER", lone, "FOLDER"},
  };
  OneAtATime alone;
  for (Lines args : runs) {
    for (std::string& arg : args) {
      if (arg == "REF") arg = root.file("ref.dat");
    }
    SCOPED_TRACE(args.front() + " " + args[1]);
    const Outcome expected = runOver(alone, root, args);
    const Outcome atOnce = runOver(systemFileSystem(), root, args);
    EXPECT_EQ(atOnce.printed, expected.printed);
    EXPECT_EQ(atOnce.files, expected.files);
    // Every kind of line is among them.
    const std::vector<std::string> kinds =
        args.front() == "scan" ? std::vector<std::string>{"\nYes\t", "\nNo\t", "cannot open",
                                                          "is not a plugin", "is cut short"}
                               : std::vector<std::string>{"patched\t", "clean\t", "unchanged\t",
                                                          "cannot open", "is not a plugin"};
    for (const std::string& kind : kinds) {
      // Without a link only a missing path fails to open.
      const bool named = std::find(args.begin(), args.end(), missing) != args.end();
      if (kBuiltForWindows && kind == "cannot open" && !named) continue;
      EXPECT_NE(expected.printed.find(kind), std::string::npos) << kind;
    }
  }
}

}  // namespace
}  // namespace qs
