// A run patches each file once, however many names the list gives it, and takes no two files
// for one when another program replaces modules while the run looks at them.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "patch/rewriter.h"
#include "support/memory_file_system.h"

namespace qs::test {
namespace {

// Answers each path's looks with the file numbers given for it, one a look, as the system
// would while another program replaces files and the freed numbers are taken again.
class ScriptedIdentities : public MemoryFileSystem {
 public:
  std::map<std::string, std::deque<uint64_t>> looks;

  FileStatus status(const std::string& path) override {
    FileStatus status = MemoryFileSystem::status(path);
    std::deque<uint64_t>& next = looks[path];
    if (!next.empty()) {
      status.identity = {1, next.front()};
      if (next.size() > 1) next.pop_front();
    }
    return status;
  }
};

struct OnceCase {
  const char* name;
  std::map<std::string, std::deque<uint64_t>> looks;
  std::vector<bool> claims;  // of A, B, S in turn
};

void PrintTo(const OnceCase& tested, std::ostream* out) {
  *out << tested.name;
}

class OncePerRunClaims : public testing::TestWithParam<OnceCase> {};

TEST_P(OncePerRunClaims, HoldsBackASecondNameOfOneFileAndNothingElse) {
  const OnceCase& c = GetParam();
  ScriptedIdentities disk;
  const std::vector<std::string> paths{"/d/A.esp", "/d/B.esp", "/d/S.ess"};
  for (const std::string& path : paths) disk.put(path, "module");
  disk.looks = c.looks;
  OncePerRun once(disk, paths);
  std::vector<bool> claims;
  for (const std::string& path : paths) claims.push_back(once.claim(path));
  EXPECT_EQ(claims, c.claims);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, OncePerRunClaims,
    testing::Values(OnceCase{"ThreeFiles",
                             {{"/d/A.esp", {1}}, {"/d/B.esp", {2}}, {"/d/S.ess", {3}}},
                             {true, true, true}},
                    OnceCase{"TwoNamesOfOneFile",
                             {{"/d/A.esp", {1}}, {"/d/B.esp", {2}}, {"/d/S.ess", {1}}},
                             {true, true, false}},
                    // A was replaced after its first look and S took A's old number before its own.
                    OnceCase{"ANumberTakenAgain",
                             {{"/d/A.esp", {1, 4}}, {"/d/B.esp", {2}}, {"/d/S.ess", {1}}},
                             {true, true, true}}),
    [](const testing::TestParamInfo<OnceCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace qs::test
