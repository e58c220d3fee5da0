#pragma once
// A Toolkit for tests: records every box shown, answers confirmations and dialogs from
// queues, and runs posted events when the form pumps (Antifreeze), so a test can act
// "from inside" a running command. Nothing is answered by chance: an empty queue gives
// the fallback named for it below.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/toolkit.h"

namespace qs::test {

enum class BoxKind { Plain, Information, Confirm, Error };

struct Box {
  BoxKind kind;
  std::string text;
  friend bool operator==(const Box&, const Box&) = default;
};

class ScriptedToolkit : public Toolkit {
 public:
  // Every box in the order shown, confirmations included.
  std::vector<Box> boxes;
  // Answers for confirm(), first to last; when empty, `fallbackAnswer`.
  std::deque<Answer> answers;
  Answer fallbackAnswer = Answer::No;
  // Results of openFiles(), first to last; nullopt is a cancel, and so is an empty queue.
  std::deque<std::optional<std::vector<std::string>>> fileChoices;
  std::vector<std::string> openFilesStartFolders;  // the initial folder of each run
  // Results of browseFolder(): a folder confirms with that folder, nullopt cancels; an
  // empty queue cancels.
  std::deque<std::optional<std::string>> folderChoices;
  std::vector<std::string> browseStartFolders;  // `folder` as each run found it
  // Called whenever a box is shown, after it is recorded (e.g. to act while it is up).
  std::function<void(const Box&)> onBox;

  // Runs at the next pumpEvents(), once, in the order posted; an event may post more,
  // which run at a later pump (as a real queue delivers them).
  void post(std::function<void()> event) { posted_.push_back(std::move(event)); }
  // Runs at every pumpEvents() (not again while it is itself running).
  std::function<void()> onPump;
  int pumpCount = 0;

  // The texts of the boxes of one kind, in order.
  std::vector<std::string> texts(BoxKind kind) const;

  void showPlain(std::string_view text) override;
  void showInformation(std::string_view text) override;
  Answer confirm(std::string_view text) override;
  void showError(std::string_view text) override;
  std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) override;
  bool browseFolder(std::string& folder) override;
  void pumpEvents() override;

 private:
  void record(BoxKind kind, std::string_view text);
  std::deque<std::function<void()>> posted_;
  bool pumping_ = false;
};

}  // namespace qs::test
