#pragma once
// Work that gives the window's thread no point to pump at for longer than a pump's interval
// (a module's backup copy, its rewrite, the flushes and the renames) runs on a thread of its
// own, while the window's thread waits for it letting events run as a walk does between its
// records: the window answers within the pump's interval throughout. The work touches no
// model that an event can reach (the buttons are off, the popup commands ignored, a close
// deferred, as during any run) and reaches the toolkit only through `WindowCalls`.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "control/toolkit.h"

namespace qs {

// A module's bytes from this size on are let go beside the pump.
inline constexpr size_t kLetGoBesidePump = size_t{16} << 20;

// What the work asks of the window's thread, a box for one: run there between two pumps
// while the work waits for it.
class WindowCalls {
 public:
  virtual void run(const std::function<void()>& call) = 0;
  template <typename Call>
  auto call(Call&& call) -> std::invoke_result_t<Call&> {
    using Result = std::invoke_result_t<Call&>;
    if constexpr (std::is_void_v<Result>) {
      run(call);
    } else {
      std::optional<Result> result;
      run([&] { result.emplace(call()); });
      return std::move(*result);
    }
  }

 protected:
  ~WindowCalls() = default;
};

// Runs `work` on a thread of its own and pumps `toolkit` until it ends; a failure that
// escapes the work is thrown again here, on the window's thread.
void runBesidePump(Toolkit& toolkit, const std::function<void(WindowCalls&)>& work);

template <typename Work>
auto besidePump(Toolkit& toolkit, Work&& work) -> std::invoke_result_t<Work&, WindowCalls&> {
  using Result = std::invoke_result_t<Work&, WindowCalls&>;
  std::optional<Result> result;
  runBesidePump(toolkit, [&](WindowCalls& calls) { result.emplace(work(calls)); });
  return std::move(*result);
}

}  // namespace qs
