#pragma once
// The real toolkit's pump under a real window, with every box and dialog answered from a
// script and recorded, so a test can drive whole commands and read what was said.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/qt_toolkit.h"

namespace qs::test {

struct ShownBox {
  enum Kind { Plain, Information, Confirm, Error } kind;
  std::string text;
  friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

class ScriptedQtToolkit : public ui::QtToolkit {
 public:
  // Answers, taken in order; an unscripted confirmation answers No, an unscripted dialog
  // is cancelled, and both are counted as surprises.
  std::deque<Answer> confirmAnswers;
  std::deque<std::optional<std::vector<std::string>>> openAnswers;
  std::deque<std::optional<std::string>> folderAnswers;

  std::vector<ShownBox> shown;
  int surprises = 0;
  int pumps = 0;  // calls of pumpEvents, skipped or not
  // Runs at each call of pumpEvents, before the real pump (to post events from inside a run).
  std::function<void()> beforePump;

  void showPlain(std::string_view text) override;
  void showInformation(std::string_view text) override;
  Answer confirm(std::string_view text) override;
  void showError(std::string_view text) override;
  std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) override;
  bool browseFolder(std::string& folder) override;
  void pumpEvents() override;
  void closed() { boxClosed(); }
};

}  // namespace qs::test
