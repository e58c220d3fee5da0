// What the fuzz targets found, kept as cases of the normal suite. Each module here is one
// whose patched layout the walk could not read through: the rewrite must refuse it and leave
// every file as it was, or write a module that reads through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/form.h"
#include "module/module_index.h"
#include "support/fake_registry.h"
#include "support/memory_file_system.h"
#include "support/module_writer.h"
#include "support/scripted_toolkit.h"

namespace qs {
namespace {

using test::BoxKind;
using test::record;
using test::subrecord;
using test::z;

const std::string kModule = "/d/Found.esp";
const std::string kReference = "/app/QSScripts.dat";
const std::vector<test::RefEntry> kEntries = {{"m\\Text_Octavo_01.nif", "qs_octavo", ""}};
const std::string kNeedy = test::bookRecord(test::Book());

struct PatchRun {
  test::MemoryFileSystem disk;
  test::ScriptedToolkit toolkit;
  std::vector<std::string> errors;
  std::string after;

  PatchRun(const std::string& module, const std::string& reference) {
    disk.put(kModule, module);
    disk.put(kReference, reference);
    test::FakeRegistry registry;
    TForm1 form(toolkit, Services{disk, registry, kReference});
    form.loadReferenceFile();
    form.lvpatch.addRow({form.lvpatch.own(kModule), "Yes"});
    form.click(TBItem5);
    errors = toolkit.texts(BoxKind::Error);
    after = disk.bytes(kModule).value_or("<none>");
  }
  // Nothing but the module and the data file: no backup, no temporary file.
  bool onlyTheTwoFiles() const { return disk.paths().size() == 2; }
};

bool indexesWhole(const std::string& bytes) {
  ReadStream stream = ReadStream::fromBytes(bytes);
  ModuleIndex index;
  ReportList lvdisplay = makeBookDisplayList();
  WalkObserver quiet;
  Loadsource(stream, index, lvdisplay, quiet);
  return index.readToEnd();
}

// A damaged QSScripts.dat whose leading block is not whole subrecords would have put a header
// into every patched module that neither this program nor the game reads through.
TEST(FuzzFinding, DamagedLeadingBlockPatchesNothing) {
  std::string reference = test::referenceFile(kEntries);
  reference.replace(4, 4, test::le32(0x530054));  // the block's MAST claims 5 MB
  const std::string module = test::headerRecord() + kNeedy;
  const PatchRun run(module, reference);
  EXPECT_EQ(run.errors, std::vector<std::string>{"Could not patch Found.esp: the leading block of "
                                                 "the script reference file is damaged"});
  EXPECT_EQ(run.after, module);
  EXPECT_TRUE(run.onlyTheTwoFiles());
}

// Records whose reads run past their end (into the record after them) were read through in the
// module; the patched layout decides whether they still are.
struct Overrun {
  const char* name;
  std::string module;
  bool patched;
};

void PrintTo(const Overrun& c, std::ostream* out) {
  *out << c.name;
}

std::vector<Overrun> overruns() {
  // SCHD claims 4 bytes more than its record holds.
  const std::string script = record("SCPT", subrecord("SCHD", std::string(52, 's'), 56));
  const std::string misc =
      record("MISC", subrecord("NAME", z("m")) + subrecord("DATA", "12345678"));
  // A book with a short BKDT: the BKDT search reads the byte at offset + 16 of the BKDT, and
  // after the fixed order BKDT comes last.
  const std::string shortBkdt = record("BOOK", subrecord("NAME", z("b")) + subrecord("BKDT", "x") +
                                                   subrecord("MODL", z("m\\unknown.nif")));
  // The header ends in bytes that its old bound kept out of the searches; the grown one does not.
  std::string header = test::headerRecord();
  header += "JUNK" + test::le32(0xFFFFFF);
  header.replace(4, 4, test::le32(static_cast<uint32_t>(header.size() - 16)));
  return {
      {"ScriptMovedToTheEnd", test::headerRecord() + script + kNeedy, false},
      {"ScriptStillFollowedByARecord", test::headerRecord() + script + misc + kNeedy, true},
      {"ShortBkdtMovedLast", test::headerRecord() + kNeedy + shortBkdt, false},
      {"ShortBkdtBeforeARecord", test::headerRecord() + kNeedy + shortBkdt + misc, true},
      {"HeaderEndingInJunk", header + kNeedy, false},
  };
}

class FuzzFindingOverrun : public testing::TestWithParam<Overrun> {};

TEST_P(FuzzFindingOverrun, IsRefusedUnlessThePatchedModuleReadsThrough) {
  const Overrun& c = GetParam();
  ASSERT_TRUE(indexesWhole(c.module)) << "the module itself reads through";
  const PatchRun run(c.module, test::referenceFile(kEntries));
  if (c.patched) {
    EXPECT_TRUE(run.errors.empty()) << testing::PrintToString(run.errors);
    EXPECT_NE(run.after, c.module);
    EXPECT_TRUE(indexesWhole(run.after));
  } else {
    EXPECT_EQ(run.errors, std::vector<std::string>{
                              "Could not patch Found.esp: the patched module could not be read "
                              "to its end"});
    EXPECT_EQ(run.after, c.module);
    EXPECT_TRUE(run.onlyTheTwoFiles());
  }
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzFindingOverrun, testing::ValuesIn(overruns()),
                         [](const testing::TestParamInfo<Overrun>& tested) {
                           return std::string(tested.param.name);
                         });

}  // namespace
}  // namespace qs
