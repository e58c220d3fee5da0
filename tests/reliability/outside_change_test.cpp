// Another program cuts a module short while the program holds its index, as an editor that
// saves in place does (open with truncation, then write): nothing may end the process, the
// tables keep their rows, and a patch run refuses the changed module. Each case runs in a
// child process, so that a SIGBUS shows as a failed case rather than a lost test program.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/form.h"
#include "module/module_index.h"
#include "platform/file_system.h"
#include "support/fake_registry.h"
#include "support/module_writer.h"
#include "support/reference_walk.h"
#include "support/scripted_toolkit.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

// The body's exit status, or 128 + the signal that ended the child.
template <typename Body>
int inChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Books with text over several pages of the file, so that a cut takes whole pages away.
std::string bigModule() {
  std::string bytes = test::headerRecord();
  test::Book book;
  book.text = std::string(70000, 't');
  for (int i = 0; i < 20; ++i) {
    book.id = "book_" + std::to_string(i);
    bytes += test::bookRecord(book);
  }
  return bytes;
}

// The walk's rows with every data cell left out: what a cut file cannot change.
test::WalkText shapeOf(test::WalkText walk) {
  for (test::TextRows* rows : {&walk.lvsource, &walk.lvdata}) {
    for (auto& row : *rows) {
      for (size_t column = 0; column < row.size(); ++column) {
        const bool number = !row[column].empty() &&
                            row[column].find_first_not_of("0123456789") == std::string::npos;
        if (!number) row[column].clear();
      }
    }
  }
  walk.lvdisplay.clear();
  walk.positions.clear();
  return walk;
}

TEST(OutsideChange, ModuleCutShortWhileItsIndexIsHeld) {
  for (const off_t newSize : {off_t{0}, off_t{4096}, off_t{300'000}}) {
    SCOPED_TRACE(newSize);
    test::TempDir folder;
    const std::string bytes = bigModule();
    const std::string path = folder.write("Edited.esp", bytes);
    ReadStream plain = ReadStream::fromBytes(bytes);
    const test::WalkText expected = shapeOf(test::referenceWalk(plain));

    const int status = inChild([&] {
      ReadStream stream = ReadStream::openFile(systemFileSystem(), path);
      ModuleIndex index;
      ReportList lvdisplay = makeBookDisplayList();
      WalkObserver quiet;
      Loadsource(stream, index, lvdisplay, quiet);
      stream.close();
      if (::truncate(path.c_str(), newSize) != 0) return 2;
      // Every cell read again, as a repaint of the list or the rewrite's plan reads them.
      const test::WalkText seen = test::walkText(index, lvdisplay);
      if (shapeOf(seen) != expected) return 1;
      // What the file lost reads as zeros.
      const std::string_view last = index.field(index.lvdata.back(), kTEXT).data;
      return last.find_first_not_of('\0') == std::string_view::npos ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "1: the rows changed; 3: lost bytes are not zeros; 128 + n: signal n";
  }
}

// The editor saves while the backup question is up: the patch is refused, the editor's module
// stays, and the tables of the old one are still read without harm.
TEST(OutsideChange, ModuleSavedInPlaceDuringThePatch) {
  test::TempDir folder;
  const std::string module = bigModule();
  const std::string path = folder.write("Edited.esp", module);
  folder.write("Edited.esp.bak", "older backup");
  const std::string reference = folder.write(
      "QSScripts.dat", test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_octavo", ""}}));
  const std::string saved = test::headerRecord() + test::bookRecord(test::Book());

  const int status = inChild([&] {
    test::ScriptedToolkit toolkit;
    test::FakeRegistry registry;
    TForm1 form(toolkit, Services{systemFileSystem(), registry, reference});
    form.FormCreate();
    toolkit.fileChoices.push_back(std::vector<std::string>{path});
    form.click(TBItem1);
    form.click(TBItem4);
    toolkit.fallbackAnswer = Answer::Yes;
    toolkit.onBox = [&](const test::Box& box) {
      if (box.kind != test::BoxKind::Confirm) return;
      // In place: the same file, cut and written again, one second later.
      if (::truncate(path.c_str(), 0) != 0) ::_exit(2);
      folder.write("Edited.esp", saved);
      systemFileSystem().setLastWrite(path,
                                      {systemFileSystem().status(path).lastWrite.seconds + 1, 0});
    };
    toolkit.boxes.clear();
    form.click(TBItem5);
    (void)test::walkText(form.index, form.lvdisplay);
    const std::vector<std::string> plain = toolkit.texts(test::BoxKind::Plain);
    if (plain != std::vector<std::string>{
                     "Edited.esp was left unchanged: it changed while it was being patched."}) {
      return 1;
    }
    return test::readFile(path) == saved ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "1: not refused as changed; 3: the editor's module was overwritten; "
                          "128 + n: signal n";
}

}  // namespace
}  // namespace qs
