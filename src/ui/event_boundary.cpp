#include "ui/event_boundary.h"

#include <cstdio>

namespace qs::ui {

void EventBoundary::run(const std::function<void()>& handler) noexcept {
  if (!runGuarded(toolkit_, handler, afterEvent_)) {
    // The error box itself failed; the terminal is all that is left to tell.
    std::fputs("QSPatcher: a failure could not be shown\n", stderr);
  }
}

}  // namespace qs::ui
