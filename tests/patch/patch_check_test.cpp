/*
 * Feeds needsPatch with modules and reference tables built as bytes in memory and checks its yes
 * or no answer. Each module goes through Loadsource into a ModuleIndex and each reference file
 * through Loaddat into a RefTable, by way of two helpers, so the tests exercise the readers as
 * well as the decision. A shared table of cases gives module bytes with the expected answer; later
 * tests run it against an empty reference or pick one case by name.
 */
#include "patch/patch_check.h"

#include <gtest/gtest.h>

#include "module/module_index.h"
#include "module/reference_file.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"

namespace qs {
namespace {

ModuleIndex indexOf(const std::string& bytes) {
  ReadStream stream = ReadStream::fromBytes(bytes);
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  Loadsource(stream, index, lvdisplay, quiet);
  return index;
}

RefTable referenceOf(const std::string& bytes) {
  ReadStream stream = ReadStream::fromBytes(bytes);
  RefTable lvref;
  WalkObserver quiet;
  Loaddat(stream, lvref, quiet);
  return lvref;
}

const test::PatchCase& patchCase(std::string_view name) {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<test::PatchCase> cases = test::patchCases();
  for (const test::PatchCase& c : cases) {
    if (c.name == name) return c;
  }
  throw std::invalid_argument("no patch case " + std::string(name));
}

TEST(NeedsPatch, AnswersEachEdgeCase) {
  const RefTable lvref = referenceOf(test::patchCaseReference());
  ASSERT_EQ(lvref.rows.size(), 6u);
  for (const test::PatchCase& c : test::patchCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(needsPatch(indexOf(c.module), lvref), c.needsPatch);
  }
}

TEST(NeedsPatch, WithoutReferenceEntriesNoModuleNeedsPatching) {
  for (const RefTable& lvref : {RefTable(), referenceOf(test::leadingBlock())}) {
    ASSERT_TRUE(lvref.rows.empty());
    for (const test::PatchCase& c : test::patchCases()) {
      SCOPED_TRACE(c.name);
      EXPECT_FALSE(needsPatch(indexOf(c.module), lvref));
    }
  }
}

// The cut row holds NAME and MODL of a listed book and no SCRI: read as it stands it
// would ask for a patch, yet the rest of the record is unknown.
TEST(NeedsPatch, PassesOverABookRowThatAFailedWalkLeftShort) {
  const RefTable lvref = referenceOf(test::patchCaseReference());
  ModuleIndex index = indexOf(patchCase("cut_book_holds_model_and_id.esp").module);
  ASSERT_TRUE(index.walkFailed);
  ASSERT_EQ(index.lvdata.size(), 1u);
  BookRow& cut = index.lvdata[0];
  ASSERT_FALSE(cut.complete());
  EXPECT_EQ(index.field(cut, kMODL).data, test::z("m\\Text_Octavo_01.nif"));
  EXPECT_FALSE(index.field(cut, kSCRI).present());
  EXPECT_FALSE(needsPatch(index, lvref));

  // Only the filled count changes, and the same row now asks for a patch, so its being incomplete
  // was what held the answer back.
  cut.filled = BookRow::kColumns;
  EXPECT_TRUE(needsPatch(index, lvref));
}

TEST(NeedsPatch, SeveralEntriesForOneModelEachTestTheId) {
  const RefTable lvref = referenceOf(test::referenceFile(
      {{"m\\Text_Note_01.nif", "QS_A", "note_a"}, {"m\\Text_Note_01.nif", "QS_B", "note_b"}}));
  const auto moduleWith = [&](std::string id) {
    test::Book book;
    book.id = std::move(id);
    book.model = "m\\Text_Note_01.nif";
    return indexOf(test::headerRecord() + test::bookRecord(book));
  };
  EXPECT_TRUE(needsPatch(moduleWith("note_a"), lvref));
  // Matches the second entry's note_b: the search must go on past the first entry for the model,
  // and letter case must not count.
  EXPECT_TRUE(needsPatch(moduleWith("NOTE_B"), lvref));
  EXPECT_FALSE(needsPatch(moduleWith("note_c"), lvref));
}

}  // namespace
}  // namespace qs
