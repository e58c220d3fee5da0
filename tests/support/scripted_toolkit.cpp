/*
 * Stands in for the user: each box is logged and passed to a test's hook, and each question takes
 * the next prepared answer from the front of its queue. Posted events are held until the form
 * pumps, then run on the caller's own stack.
 */
#include "support/scripted_toolkit.h"

namespace qs::test {

std::vector<std::string> ScriptedToolkit::texts(BoxKind kind) const {
  std::vector<std::string> found;
  for (const Box& box : boxes) {
    if (box.kind == kind) found.push_back(box.text);
  }
  return found;
}

void ScriptedToolkit::record(BoxKind kind, std::string_view text) {
  boxes.push_back({kind, std::string(text)});
  if (onBox) onBox(boxes.back());
}

void ScriptedToolkit::showPlain(std::string_view text) {
  record(BoxKind::Plain, text);
}
void ScriptedToolkit::showInformation(std::string_view text) {
  record(BoxKind::Information, text);
}
void ScriptedToolkit::showError(std::string_view text) {
  record(BoxKind::Error, text);
}

Answer ScriptedToolkit::confirm(std::string_view text) {
  record(BoxKind::Confirm, text);
  // Looked at after record(), so an onBox handler can still queue the answer to this very box.
  if (answers.empty()) return fallbackAnswer;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::vector<std::string>> ScriptedToolkit::openFiles(
    const std::string& initialFolder) {
  openFilesStartFolders.push_back(initialFolder);
  if (fileChoices.empty()) return std::nullopt;
  // Swapped out rather than moved: GCC 12 at -O2 takes the moved optional for uninitialized.
  std::optional<std::vector<std::string>> choice;
  choice.swap(fileChoices.front());
  fileChoices.pop_front();
  return choice;
}

bool ScriptedToolkit::browseFolder(std::string& folder) {
  // Noted before the choice below overwrites `folder`. Both kinds of cancel return with `folder`
  // unchanged.
  browseStartFolders.push_back(folder);
  if (folderChoices.empty()) return false;
  const std::optional<std::string> choice = std::move(folderChoices.front());
  folderChoices.pop_front();
  if (!choice) return false;
  folder = *choice;
  return true;
}

void ScriptedToolkit::pumpEvents() {
  ++pumpCount;
  // An event or onPump may pump again; that call is counted but runs nothing, which keeps the
  // events in order and stops onPump from calling itself without end.
  if (pumping_) return;
  pumping_ = true;
  // Only what was waiting when the pump began; later posts wait for the next pump.
  std::deque<std::function<void()>> waiting;
  waiting.swap(posted_);
  for (auto& event : waiting) event();
  // Comes after the waiting events, so the hook sees what they did, and it runs even when none
  // were waiting.
  if (onPump) onPump();
  pumping_ = false;
}

}  // namespace qs::test
