#include "platform/entry_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using Names = std::vector<std::string>;

TEST(EntryPattern, MatchesWholeNamesWithoutCase) {
  struct Case {
    std::string_view name;
    std::string_view pattern;
    bool matches;
  };
  // Both stars of "*.es*" may take nothing, so "a.es" and ".esp" match, while "esp" lacks the dot.
  // For "abcbd" and "a*b?" the matcher must go back: stopping the star at the first b leaves "cbd"
  // for one "?", so the star has to take "bc".
  const Case cases[] = {
      {"x.esp", "*.es*", true},
      {"Y.ESS", "*.es*", true},
      {"w.esp.bak", "*.es*", true},
      {".esp", "*.es*", true},
      {"a.es", "*.es*", true},
      {"esp", "*.es*", false},
      {"x.ep", "*.es*", false},
      {"readme.txt", "*.es*", false},
      {"abc", "a?c", true},
      {"ABC", "a?c", true},
      {"ac", "a?c", false},
      {"abbc", "a?c", false},
      // "?" takes one character, even where that is several bytes of UTF-8.
      {"Caf\xC3\xA9.esp", "caf?.esp", true},
      {"Caf\xC3\xA9.esp", "caf??.esp", false},
      // A name that is not UTF-8 is taken byte by byte.
      {"Caf\xE9.esp", "caf?.esp", true},
      {"", "*", true},
      {"", "?", false},
      {"", "", true},
      {"a", "", false},
      {"abc", "***", true},
      {"abcbd", "a*b?", true},
      {"abcbde", "a*b?", false},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*ppx", false},
      // Letters above ASCII match only themselves.
      {"\xC3\xA9.esp", "\xC3\x89.esp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(EntryPattern, ManyStarsOverALongNameEndQuickly) {
  // No time is measured. A matcher that tried every split of all nine stars would in practice
  // never finish, since the missing b shows only at the end.
  const std::string name(20000, 'a');
  EXPECT_FALSE(matchesPattern(name, "*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(matchesPattern(name + "b", "*a*a*a*a*a*a*a*a*b"));
}

TEST(EntryOrder, ComparesWithoutCaseThenByBytes) {
  EXPECT_TRUE(entryNameLess("a.esp", "B.esp"));
  EXPECT_FALSE(entryNameLess("B.esp", "a.esp"));
  // Without case the shorter name is a prefix and goes first; by bytes alone "ABC" would lead, as
  // A is 65 and a is 97.
  EXPECT_TRUE(entryNameLess("ab", "ABC"));
  EXPECT_TRUE(entryNameLess("A.esp", "a.esp"));
  EXPECT_FALSE(entryNameLess("a.esp", "A.esp"));
  // A name is not less than itself, which sorting needs of its comparison.
  EXPECT_FALSE(entryNameLess("a.esp", "a.esp"));
  // Bytes above 127 come after every ASCII character.
  EXPECT_TRUE(entryNameLess("z.esp", "\xC3\xA9.esp"));
}

TEST(EntrySearch, FindsEveryKindOfEntryInOrder) {
  test::TempDir dir;
  for (const char* name :
       {"x.esp", "Y.ESS", "z.esm", "w.esp.bak", ".hidden.esp", "readme.txt", "B.esp", "a.esp"}) {
    dir.write(name, "");
  }
  std::filesystem::create_directory(dir.path() / "q.esp");
  std::filesystem::create_directory(dir.path() / "Sub");
  // Its name fits the pattern but must not be found: the search stays in the one folder. The
  // folder q.esp itself does count as an entry.
  dir.write("Sub/deep.esp", "");
#ifndef _WIN32
  // The target does not exist, so a search that followed links would lose this entry.
  std::filesystem::create_symlink("nowhere.esp", dir.path() / "dangling.esp");
#else
  dir.write("dangling.esp", "");
#endif

  EXPECT_EQ(findEntries(dir.path().string(), "*.es*"),
            (Names{".hidden.esp", "a.esp", "B.esp", "dangling.esp", "q.esp", "w.esp.bak", "x.esp",
                   "Y.ESS", "z.esm"}));
  // Each "?" needs exactly one character, which drops "w.esp.bak" and the names with longer stems.
  EXPECT_EQ(findEntries(dir.path().string(), "?.ES?"),
            (Names{"a.esp", "B.esp", "q.esp", "x.esp", "Y.ESS", "z.esm"}));
  EXPECT_EQ(findEntries(dir.path().string(), "*.doc"), Names{});
}

// The files of a folder from the listing's types, the same names as find less its folders
// and links to folders; a link that leads nowhere stays, for its open to say why.
TEST(EntrySearch, FindFilesLeavesOutFoldersAndLinksToThem) {
  test::TempDir dir;
  for (const char* name : {"b.esp", "A.ess", "notes.txt"}) dir.write(name, "");
  std::filesystem::create_directory(dir.path() / "folder.esp");
  Names files = {"A.ess", "b.esp"};
#ifndef _WIN32
  std::filesystem::create_directory_symlink(dir.path() / "folder.esp", dir.path() / "link.esp");
  std::filesystem::create_symlink("nowhere.esp", dir.path() / "dangling.esp");
  std::filesystem::create_symlink(dir.path() / "b.esp", dir.path() / "to_b.esp");
  files = {"A.ess", "b.esp", "dangling.esp", "to_b.esp"};
#endif
  FolderSearch& search = systemFolderSearch();
  EXPECT_EQ(search.findFiles(dir.path().string(), "*.es?"), files);
  // The general form, from find and isFolder, agrees.
  EXPECT_EQ(search.FolderSearch::findFiles(dir.path().string(), "*.es?"), files);
  EXPECT_THROW(search.findFiles(dir.file("missing"), "*"), FileError);
}

TEST(EntrySearch, FolderThatCannotBeListedGivesNothing) {
  test::TempDir dir;
  const std::string file = dir.write("plain.esp", "");
  EXPECT_EQ(findEntries(dir.file("missing"), "*"), Names{});
  EXPECT_EQ(findEntries(file, "*"), Names{});
}

TEST(EntrySearch, EmptyFolderIsTheRoot) {
  const Names root = findEntries("", "*");
  // Without this check, two failed listings would compare equal below as empty lists.
  EXPECT_FALSE(root.empty());
#ifdef _WIN32
  // The root of the drive of the current folder.
  EXPECT_EQ(root, findEntries(std::filesystem::current_path().root_name().string(), "*"));
#else
  EXPECT_EQ(root, findEntries("/", "*"));
#endif
}

}  // namespace
}  // namespace qs
