#include <gtest/gtest.h>

#include <map>

#include "control/form.h"
#include "form_harness.h"
#include "module/reference_file.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

// The machine's files, with every open counted and, on request, refused.
class CountingFileSystem : public FileSystem {
 public:
  std::map<std::string, int> opens;
  bool refuseOpens = false;

  std::unique_ptr<InputFile> openRead(const std::string& path) override {
    ++opens[path];
    if (refuseOpens) throw FileError(path + ": Permission denied");
    return files().openRead(path);
  }
  std::unique_ptr<OutputFile> createNew(const std::string& path) override {
    return files().createNew(path);
  }
  bool exists(const std::string& path) override { return files().exists(path); }
  FileStatus status(const std::string& path) override { return files().status(path); }
  void remove(const std::string& path) override { files().remove(path); }
  void replace(const std::string& from, const std::string& to) override {
    files().replace(from, to);
  }
  void setTimes(const std::string& path, FileTime lastAccess, FileTime lastWrite) override {
    files().setTimes(path, lastAccess, lastWrite);
  }
  void setPermissions(const std::string& path, uint32_t permissions) override {
    files().setPermissions(path, permissions);
  }
  void flushFolder(const std::string& folder) override { files().flushFolder(folder); }

 private:
  static FileSystem& files() { return systemFileSystem(); }
};

struct Files {
  CountingFileSystem files;
  test::TempDir dir;
};

class ScanTest : protected Files, public test::FormFixture {
 protected:
  ScanTest() : FormFixture(files) {
    ReadStream reference = ReadStream::fromBytes(test::patchCaseReference());
    Loaddat(reference, form.lvref, quiet_);
  }

  // Scans the node at `index` as "Scan Modules" does.
  void scanAt(const TreeNode* node) {
    form.ScanIndex = form.TreeView1.indexOf(node);
    form.Scan();
  }

 private:
  WalkObserver quiet_;
};

TEST_F(ScanTest, RecordsTheAnswerOfEachEdgeCase) {
  ASSERT_EQ(form.lvref.rows.size(), 6u);
  for (const test::PatchCase& c : test::patchCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.module);
    form.lvpatch.clear();
    form.mxStatusBar1.setProgressPosition(50);
    scanAt(addPlugin(path));
    EXPECT_EQ(patchRows(), (std::vector<std::string>{path + (c.needsPatch ? "|Yes" : "|No")}));
    EXPECT_EQ(form.mxStatusBar1.text(), "Scanning " + c.name);
    EXPECT_EQ(form.mxStatusBar1.progressMax(), static_cast<int64_t>(c.module.size()));
    EXPECT_EQ(form.mxStatusBar1.progressPosition(), 0);
    EXPECT_FALSE(form.ModuleStream.isOpen());
    EXPECT_EQ(files.opens[path], 1);
  }
  EXPECT_TRUE(toolkit.boxes.empty());
}

TEST_F(ScanTest, LeavesTheScannedModulesIndexAndDisablesTheButtons) {
  test::Book first;
  first.name = "First";
  test::Book second;
  second.name = "Second";
  second.script = "QS_Text_Octavo_01";
  const std::string path = dir.write(
      "two.esp", test::headerRecord() + test::bookRecord(first) + test::bookRecord(second));
  scanAt(addPlugin(path));
  EXPECT_EQ(form.index.lvsource.size(), 1u);
  EXPECT_EQ(form.index.lvdata.size(), 2u);
  ASSERT_EQ(form.lvdisplay.rowCount(), 2u);
  EXPECT_EQ(form.lvdisplay.cell(1, 0), test::z("Second"));
  EXPECT_EQ(form.lvdisplay.cell(1, 2), test::z("QS_Text_Octavo_01"));
  for (int b = 0; b < kButtonCount; ++b) EXPECT_FALSE(form.buttons.enabled(Button(b)));
  EXPECT_EQ(patchRows(), (std::vector<std::string>{path + "|Yes"}));
}

TEST_F(ScanTest, AModuleThatCannotBeOpenedGetsTheErrorBoxAndNoRow) {
  const std::string good = dir.write("good.esp", test::headerRecord() + test::bookRecord({}));
  std::filesystem::create_directory(dir.path() / "folder.esp");
  scanAt(addPlugin(good));
  const std::vector<std::string> rows = patchRows();
  const size_t books = form.index.lvdata.size();
  const Buttons::States buttons = form.buttons.states();

  const std::string missing = dir.file("missing.esp");
  const std::string folder = dir.file("folder.esp");
  for (const std::string& path : {missing, folder}) {
    SCOPED_TRACE(path);
    toolkit.boxes.clear();
    scanAt(addPlugin(path));
    EXPECT_EQ(
        toolkit.boxes,
        (std::vector<test::Box>{{test::BoxKind::Plain, "Error when loading module..\r\r" + path}}));
    EXPECT_EQ(patchRows(), rows);
    EXPECT_EQ(form.index.lvdata.size(), books);
    EXPECT_EQ(form.buttons.states(), buttons);
    EXPECT_EQ(form.mxStatusBar1.text(), "Scanning good.esp");
    EXPECT_FALSE(form.ModuleStream.isOpen());
  }

  // Opens go through the form's file services: one that refuses gives the same box.
  files.refuseOpens = true;
  toolkit.boxes.clear();
  scanAt(ModuleTree::firstChild(form.PluginsNode));
  EXPECT_EQ(toolkit.texts(test::BoxKind::Plain),
            (std::vector<std::string>{"Error when loading module..\r\r" + good}));
  EXPECT_EQ(patchRows(), rows);
  EXPECT_EQ(files.opens[good], 2);
}

TEST_F(ScanTest, AModuleListedTwiceIsScannedTwice) {
  const std::string path = dir.write("twice.esp", test::headerRecord() + test::bookRecord({}));
  const std::string save = dir.write("A.ess", test::headerRecord());
  const TreeNode* first = addPlugin(path);
  const TreeNode* second = addPlugin(path);
  const TreeNode* third = addSave(save);
  for (const TreeNode* node : {first, second, third}) scanAt(node);
  // Sorted by path, not by the order scanned.
  EXPECT_EQ(patchRows(), (std::vector<std::string>{save + "|No", path + "|Yes", path + "|Yes"}));
  EXPECT_EQ(files.opens[path], 2);
}

TEST_F(ScanTest, AnEmptyReferenceTableAnswersNoForEveryModule) {
  form.lvref.clear();
  const std::string path = dir.write("needs.esp", test::headerRecord() + test::bookRecord({}));
  scanAt(addPlugin(path));
  EXPECT_EQ(patchRows(), (std::vector<std::string>{path + "|No"}));
}

}  // namespace
}  // namespace qs
