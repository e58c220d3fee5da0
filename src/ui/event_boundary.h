#pragma once
// Where a window event enters the form's logic, by the form's one rule (runGuarded): a
// failure that escapes a handler is shown in the error box, and the window is brought up to
// its models either way, so it stays usable.

#include <functional>

#include "control/presenter.h"

namespace qs::ui {

using qs::kUnknownFailure;

class EventBoundary {
 public:
  EventBoundary(Toolkit& toolkit, std::function<void()> afterEvent)
      : toolkit_(toolkit), afterEvent_(std::move(afterEvent)) {}

  void run(const std::function<void()>& handler) noexcept;

 private:
  Toolkit& toolkit_;
  std::function<void()> afterEvent_;
};

}  // namespace qs::ui
