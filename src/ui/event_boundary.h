#pragma once
// Where a window event enters the form's logic. A failure that escapes a handler is shown
// in the error box with its own text, and the window is brought up to its models
// afterwards either way, so it stays usable.

#include <functional>

#include "control/toolkit.h"

namespace qs::ui {

inline constexpr std::string_view kUnknownFailure = "An unexpected error occurred.";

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
