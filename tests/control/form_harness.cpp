/*
 * Supplies what a control test starts from: generated modules, button states as text, tree and
 * list contents as plain strings, and a form over scripted services. The constructor prepares the
 * install folder and reference file, then make() or start() creates the form, and openFiles() can
 * be used only after that because it clicks on the form. The reference file and the generated
 * modules share one model name, which is how a book without a script comes to need a patch.
 */
#include "form_harness.h"

#include <filesystem>

#include "platform/file_system.h"
#include "support/module_writer.h"

namespace qs::test {

namespace {
constexpr std::string_view kListedModel = "m\\Text_Octavo_01.nif";
}

std::string moduleBytes(bool needsPatch) {
  Book book;
  book.model = std::string(kListedModel);
  if (!needsPatch) book.script = "qs_book_script";
  return headerRecord() + bookRecord(book);
}

std::string buttonPattern(const Buttons& buttons) {
  std::string pattern;
  for (bool on : buttons.states()) pattern += on ? '+' : '0';
  return pattern;
}

// Any character but "+" reads as off, and at() throws if the pattern has fewer characters than
// there are buttons.
Buttons::States buttonStates(std::string_view pattern) {
  Buttons::States states{};
  for (size_t b = 0; b < states.size(); ++b) states[b] = pattern.at(b) == '+';
  return states;
}

// For example, +++00 with the change ---+0 becomes ++++0.
std::string applyChange(std::string_view before, std::string_view change) {
  std::string after(before);
  for (size_t b = 0; b < after.size(); ++b) {
    if (change.at(b) != '-') after[b] = change[b];
  }
  return after;
}

std::vector<std::string> childTexts(const TreeNode* group) {
  std::vector<std::string> texts;
  for (const auto& child : group->children) texts.push_back(child->text);
  return texts;
}

std::vector<std::string> nodeTexts(const ModuleTree& tree) {
  std::vector<std::string> texts;
  for (int i = 0; i < tree.count(); ++i) texts.push_back(tree.nodeAt(i)->text);
  return texts;
}

std::vector<std::string> patchRows(const ReportList& lvpatch) {
  std::vector<std::string> rows;
  for (size_t r = 0; r < lvpatch.rowCount(); ++r) {
    rows.push_back(std::string(lvpatch.cell(r, 0)) + "|" + std::string(lvpatch.cell(r, 1)));
  }
  return rows;
}

// Leaves form null; a test must call make() or start() before using it.
FormHarness::FormHarness() {
  registry.value = install();
  referencePath = dir.write("QSScripts.dat",
                            referenceFile({{std::string(kListedModel), "qs_book_script", ""}}));
}

// Replaces any earlier form, so references returned before become invalid.
TForm1& FormHarness::make(FileSystem& fileSystem, std::string reference) {
  form = std::make_unique<TForm1>(
      toolkit, Services{fileSystem, registry, std::move(reference), openMwInstalls});
  return *form;
}

void FormHarness::start() {
  make(systemFileSystem(), referencePath).FormCreate();
}

std::string FormHarness::module(std::string_view name, bool needsPatch) {
  const std::filesystem::path target = dir.path() / name;
  // Lets a name such as mods/x.esp work without the folder being made first.
  std::filesystem::create_directories(target.parent_path());
  return dir.write(name, moduleBytes(needsPatch));
}

void FormHarness::openFiles(std::vector<std::string> paths) {
  // The answer must be queued before the click that opens the dialog.
  toolkit.fileChoices.push_back(std::move(paths));
  form->TBItem1Click();
}

}  // namespace qs::test
