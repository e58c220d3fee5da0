/*
 * Answers every message box and dialog from queues that a test fills beforehand, and counts each
 * pump. A box or dialog call refreshes the window, then holds a guard whose end reports the box
 * closed, so the steps run in the order of a real modal box. An empty queue gives the refusing
 * answer and counts as a surprise.
 */
#include "support/scripted_qt_toolkit.h"

namespace qs::test {

namespace {

// Each scripted box closes at its end, as a real one does.
struct Closes {
  ScriptedQtToolkit& kit;
  // Runs on every way out, early returns included.
  ~Closes() { kit.closed(); }
};

}  // namespace

void ScriptedQtToolkit::showPlain(std::string_view text) {
  refreshWindow();
  const Closes closes{*this};
  shown.push_back({ShownBox::Plain, std::string(text)});
}

void ScriptedQtToolkit::showInformation(std::string_view text) {
  refreshWindow();
  const Closes closes{*this};
  shown.push_back({ShownBox::Information, std::string(text)});
}

Answer ScriptedQtToolkit::confirm(std::string_view text) {
  refreshWindow();
  const Closes closes{*this};
  shown.push_back({ShownBox::Confirm, std::string(text)});
  if (confirmAnswers.empty()) {
    ++surprises;
    return Answer::No;
  }
  const Answer answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

void ScriptedQtToolkit::showError(std::string_view text) {
  refreshWindow();
  const Closes closes{*this};
  shown.push_back({ShownBox::Error, std::string(text)});
}

std::optional<std::vector<std::string>> ScriptedQtToolkit::openFiles(const std::string&) {
  refreshWindow();
  const Closes closes{*this};
  if (openAnswers.empty()) {
    ++surprises;
    return std::nullopt;
  }
  auto answer = openAnswers.front();
  openAnswers.pop_front();
  return answer;
}

bool ScriptedQtToolkit::browseFolder(std::string& folder) {
  refreshWindow();
  const Closes closes{*this};
  if (folderAnswers.empty()) {
    ++surprises;
    return false;
  }
  const auto answer = folderAnswers.front();
  folderAnswers.pop_front();
  // A scripted nullopt is a planned cancel: no surprise is counted and `folder` keeps its value.
  if (!answer) return false;
  folder = *answer;
  return true;
}

void ScriptedQtToolkit::pumpEvents() {
  ++pumps;
  // Runs even when the real pump skips its turn.
  if (beforePump) beforePump();
  QtToolkit::pumpEvents();
}

}  // namespace qs::test
