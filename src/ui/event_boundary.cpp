#include "ui/event_boundary.h"

#include <cstdio>
#include <exception>

namespace qs::ui {

void EventBoundary::run(const std::function<void()>& handler) noexcept {
  try {
    try {
      handler();
    } catch (const std::exception& error) {
      afterEvent_();
      toolkit_.showError(error.what());
    } catch (...) {
      afterEvent_();
      toolkit_.showError(kUnknownFailure);
    }
    afterEvent_();
  } catch (...) {
    // The error box itself failed; the terminal is all that is left to tell.
    std::fputs("QSPatcher: a failure could not be shown\n", stderr);
  }
}

}  // namespace qs::ui
