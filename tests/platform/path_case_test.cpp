#include "platform/path_case.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/wine_prefix.h"

namespace qs {
namespace {

class PathCase : public testing::Test {
 protected:
  void SetUp() override {
    test::writeFileAt(dir.path() / "morrowind" / "Data Files" / "Plugin.ESP", "");
    test::writeFileAt(dir.path() / "morrowind" / "Data Files" / "a.esp", "");
    test::writeFileAt(dir.path() / "morrowind" / "Data Files" / "A.esp", "");
    test::writeFileAt(dir.path() / "morrowind" / "Morrowind.ini", "");
  }
  std::string at(std::string_view relative) const {
    return dir.path().string() + "/" + std::string(relative);
  }

  test::TempDir dir;
};

TEST_F(PathCase, FindsEachPartWithoutCase) {
  struct Case {
    std::string_view asWritten;
    std::string_view found;
  };
  const Case cases[] = {
      {"morrowind/Morrowind.ini", "morrowind/Morrowind.ini"},
      {"Morrowind/MORROWIND.INI", "morrowind/Morrowind.ini"},
      {"MORROWIND/data files/plugin.esp", "morrowind/Data Files/Plugin.ESP"},
      // Several entries match: the first in byte order, whatever case was asked for.
      {"Morrowind/Data Files/a.ESP", "morrowind/Data Files/A.esp"},
      // An exact match wins over the byte order.
      {"morrowind/Data Files/a.esp", "morrowind/Data Files/a.esp"},
      // From the first part that nothing matches on, the rest stays as written.
      {"Morrowind/DATA FILES/Missing/Plugin.esp", "morrowind/Data Files/Missing/Plugin.esp"},
      {"Elsewhere/Data Files", "Elsewhere/Data Files"},
      // Doubled and trailing slashes, . and .. stand as they are.
      {"MORROWIND//data files/", "morrowind//Data Files/"},
      {"MORROWIND/./../Morrowind/morrowind.ini", "morrowind/./../morrowind/Morrowind.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolvePathCase(at(c.asWritten)), at(c.found)) << c.asWritten;
  }
}

TEST_F(PathCase, RelativePathsStartAtTheCurrentFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string found = resolvePathCase("MORROWIND/morrowind.ini");
  std::filesystem::current_path(previous);
  EXPECT_EQ(found, "morrowind/Morrowind.ini");
}

TEST(PathCaseEdges, EmptyAndRootStayAsTheyAre) {
  EXPECT_EQ(resolvePathCase(""), "");
  EXPECT_EQ(resolvePathCase("/"), "/");
}

}  // namespace
}  // namespace qs
