// qspatch patch: the same rewrite as Patch Modules, a line per module, and a backup that
// is replaced only when the user says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/verbs.h"
#include "platform/file_system.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using Lines = std::vector<std::string>;
using test::readFile;

struct Outcome {
  int status;
  Lines out;
  std::string err;
};

// `typed`: what the user types, when standard input is a terminal.
Outcome patch(std::vector<std::string> args, std::optional<std::string> typed = std::nullopt) {
  args.insert(args.begin(), "patch");
  const test::QspatchRun run = test::runQspatch(args, typed);
  return {run.status, test::linesOf(run.out), run.err};
}

const std::string kNeedy = test::headerRecord() + test::bookRecord(test::Book());

std::string patchedNeedy() {
  const std::string header = test::headerRecord();
  std::string patched = header + test::leadingBlock();
  patched.replace(4, 4, test::le32(static_cast<uint32_t>(header.size() - 16 + 40)));
  test::Book book;
  book.script = "qs_octavo";
  return patched + test::bookRecord(book);
}

class PatchVerb : public testing::Test {
 protected:
  test::TempDir dir;
  std::string ref =
      dir.write("ref.dat", test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_octavo", ""}}));
  std::string needy = dir.write("Needy.esp", kNeedy);
};

TEST_F(PatchVerb, PatchesWhatNeedsItInThePatchListsOrderAndKeepsTheTime) {
  test::Book own;
  own.script = "mine";
  const std::string clean = dir.write("Clean.ess", test::headerRecord() + test::bookRecord(own));
  const FileTime time{1'111'111'111, 222'333'400};  // whole 100 ns ticks, as Windows keeps them
  systemFileSystem().setLastWrite(needy, time);

  const Outcome result = patch({"--ref", ref, dir.path().string()});
  EXPECT_EQ(result.status, cli::kExitOk) << result.err;
  EXPECT_EQ(result.out, (Lines{"clean\t" + clean, "patched\t" + needy, "1 module(s) patched"}));
  EXPECT_EQ(readFile(needy), patchedNeedy());
  EXPECT_EQ(readFile(needy + ".bak"), kNeedy);
  EXPECT_EQ(systemFileSystem().status(needy).lastWrite, time);
  EXPECT_FALSE(std::filesystem::exists(dir.file("tempfile.tmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Clean.ess.bak")));
}

TEST_F(PatchVerb, ReplacesAnExistingBackupOnlyWhenTold) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::optional<std::string> typed;
    std::string line;  // for needy
    int status;
    bool asked;
  };
  const Case cases[] = {
      {"no terminal",
       {},
       std::nullopt,
       "unchanged\t" + needy + ": its backup exists; give --yes to replace it.",
       3,
       false},
      {"answer n", {}, "n\n", "unchanged\t" + needy + ": the previous backup was kept.", 3, true},
      {"end of input", {}, "", "unchanged\t" + needy + ": the previous backup was kept.", 3, true},
      {"answer Yes", {}, "Yes\n", "patched\t" + needy, 0, true},
      {"--yes", {"--yes"}, std::nullopt, "patched\t" + needy, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("Needy.esp", kNeedy);
    dir.write("Needy.esp.bak", "old backup");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--ref", ref, needy});
    const Outcome result = patch(args, c.typed);
    EXPECT_EQ(result.status, c.status);
    ASSERT_EQ(result.out.size(), 2u);
    EXPECT_EQ(result.out[0], c.line);
    const bool done = c.status == 0;
    EXPECT_EQ(readFile(needy), done ? patchedNeedy() : kNeedy);
    EXPECT_EQ(readFile(needy + ".bak"), done ? kNeedy : "old backup");
    EXPECT_EQ(result.err.find("replace the previous backup " + needy + ".bak? [y/N] ") !=
                  std::string::npos,
              c.asked)
        << result.err;
  }
}

TEST_F(PatchVerb, OneFileUnderTwoNamesIsPatchedOnce) {
  const std::string other = dir.path().string() + "/./Needy.esp";
  const Outcome result = patch({"--ref", ref, needy, other});
  EXPECT_EQ(result.status, cli::kExitNeedsPatch);
  EXPECT_EQ(result.out,
            (Lines{"patched\t" + other,
                   "unchanged\t" + needy + ": it is the same file as one listed before.",
                   "1 module(s) patched"}));
  EXPECT_EQ(readFile(needy), patchedNeedy());
  EXPECT_EQ(readFile(needy + ".bak"), kNeedy);
}

TEST_F(PatchVerb, SaysWhyAModuleIsLeftAndGoesOn) {
  const std::string headless = dir.write("Headless.esp", test::bookRecord(test::Book()));
  // A directory where the backup is first written: the backup cannot be made.
  const std::string blocked = dir.write("Blocked.esp", kNeedy);
  std::filesystem::create_directory(blocked + ".bak.tmp");
  const std::string missing = dir.file("Missing.esp");

  const Outcome result = patch({"--ref", ref, headless, blocked, missing, needy});
  EXPECT_EQ(result.status, cli::kExitUnreadable);
  ASSERT_EQ(result.out.size(), 4u);
  // The system's reason follows; its wording is the platform's.
  EXPECT_EQ(result.out[0].rfind("failed\t" + blocked + ": could not back up: ", 0), 0u)
      << result.out[0];
  EXPECT_GT(result.out[0].size(), ("failed\t" + blocked + ": could not back up: ").size());
  EXPECT_EQ(result.out[1], "unchanged\t" + headless + ": it has no header record.");
  EXPECT_EQ(result.out[2], "patched\t" + needy);
  EXPECT_EQ(result.out[3], "1 module(s) patched");
  EXPECT_NE(result.err.find("cannot open " + missing), std::string::npos) << result.err;
  EXPECT_EQ(readFile(blocked), kNeedy);
  EXPECT_FALSE(std::filesystem::exists(blocked + ".bak"));
  EXPECT_EQ(readFile(headless), test::bookRecord(test::Book()));
}

TEST_F(PatchVerb, UsageErrors) {
  EXPECT_EQ(patch({"--ref", ref}).status, cli::kExitUsage);
  EXPECT_EQ(patch({"--yes=1", needy}).status, cli::kExitUsage);
  EXPECT_EQ(patch({"--force", needy}).status, cli::kExitUsage);
  EXPECT_EQ(readFile(needy), kNeedy);
  EXPECT_EQ(patch({"--ref", dir.file("none.dat"), needy}).status, cli::kExitUnreadable);
  EXPECT_EQ(readFile(needy), kNeedy);
}

}  // namespace
}  // namespace qs
