/*
 * Checks the path helpers: folderPart and fileNamePart split a path at its last separator,
 * joinPath puts a folder and a name together, and programFolder gives a folder that a file name
 * can be appended to directly. The first two tests hold separate expectations for Windows, where a
 * slash, a backslash and a drive colon all end a folder, and for other systems, where only the
 * slash does.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs {
namespace {

// In every row the two parts put end to end give the path again, so a separator belongs to the
// folder, never to the name.
TEST(Path, FileNameIsWhatFollowsTheLastSeparator) {
  struct Case {
    std::string_view path;
    std::string_view folder;
    std::string_view name;
  };
  const Case cases[] = {
#ifdef _WIN32
      {"C:\\Games\\Data Files\\Mod.esp", "C:\\Games\\Data Files\\", "Mod.esp"},
      // A drive colon ends the folder as a backslash does.
      {"C:Mod.esp", "C:", "Mod.esp"},
      {"\\Morrowind.ini", "\\", "Morrowind.ini"},
      // A slash separates too, as Windows takes it, though the program joins with backslashes.
      {"C:/Mods/a.esp", "C:/Mods/", "a.esp"},
      {"C:\\Mods/x\\a.esp", "C:\\Mods/x\\", "a.esp"},
#else
      {"/games/Data Files/Mod.esp", "/games/Data Files/", "Mod.esp"},
      {"C:Mod.esp", "", "C:Mod.esp"},
      {"a\\b.esp", "", "a\\b.esp"},
#endif
      {"Mod.esp", "", "Mod.esp"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(fileNamePart(c.path), c.name) << c.path;
  }
}

TEST(Path, JoinsWithTheSystemsSeparatorWithoutDoublingIt) {
#ifdef _WIN32
  EXPECT_EQ(joinPath("C:\\Games", "Mod.esp"), "C:\\Games\\Mod.esp");
  EXPECT_EQ(joinPath("C:\\Games\\", "Mod.esp"), "C:\\Games\\Mod.esp");
  EXPECT_EQ(joinPath("C:/Games/", "Mod.esp"), "C:/Games/Mod.esp");
  EXPECT_EQ(joinPath("C:", "Mod.esp"), "C:\\Mod.esp");
  EXPECT_EQ(joinPath("C:\\Games\\\\", "Mod.esp"), "C:\\Games\\\\Mod.esp");
#else
  EXPECT_EQ(joinPath("/games", "Mod.esp"), "/games/Mod.esp");
  EXPECT_EQ(joinPath("/games/", "Mod.esp"), "/games/Mod.esp");
  EXPECT_EQ(joinPath("/", "Mod.esp"), "/Mod.esp");
  EXPECT_EQ(joinPath("/games//", "Mod.esp"), "/games//Mod.esp");
  EXPECT_EQ(joinPath("/games\\", "Mod.esp"), "/games\\/Mod.esp");
#endif
  // The joined text itself is left open for an empty folder; only the name must survive as the
  // last part.
  EXPECT_EQ(fileNamePart(joinPath("", "Mod.esp")), "Mod.esp");
}

TEST(Path, ProgramFolderHoldsTheBuiltReferenceFile) {
  const std::string folder = programFolder();
  // Stops the test here on failure, since back() on an empty string is undefined.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kPathSeparator);
  // Plain appending works because the folder ends in a separator. The comparison is by file
  // identity, so another spelling of the same place still passes.
  EXPECT_TRUE(std::filesystem::equivalent(folder + "QSScripts.dat", QS_REFERENCE_FILE)) << folder;
}

}  // namespace
}  // namespace qs
