#pragma once
// Toolkit over the system's own boxes and dialogs: MessageBoxA, GetOpenFileNameA and the
// shell's folder browser; pumpEvents runs the thread's message queue (PeekMessageA,
// TranslateMessage, DispatchMessageA) as the form's PumpThrottle allows, for at most
// kPumpBudget milliseconds.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "control/presenter.h"

namespace qs::win {

class Win32Toolkit : public Toolkit {
 public:
  using Refresh = qs::Refresh;

  // The window that owns the boxes, how to bring it up to its models first, and what it
  // does once a box or dialog has closed.
  void attach(HWND owner, std::function<void(Refresh)> refresh, std::function<void()> afterBox);

  void showPlain(std::string_view text) override;
  void showInformation(std::string_view text) override;
  Answer confirm(std::string_view text) override;
  void showError(std::string_view text) override;
  std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) override;
  bool browseFolder(std::string& folder) override;
  void pumpEvents() override;
  void handlerStarts() override;

  // Splits what GetOpenFileNameA leaves in its buffer with several files allowed: the
  // folder, then each name, each ended by a zero; or one full path.
  static std::vector<std::string> chosenFiles(const char* buffer);

 private:
  int box(std::string_view text, const char* caption, UINT style);
  void refreshWindow(Refresh how = Refresh::Full);
  void boxClosed();
  HWND owner() const;

  HWND owner_ = nullptr;
  std::function<void(Refresh)> refresh_;
  std::function<void()> afterBox_;
  PumpThrottle pump_;
};

}  // namespace qs::win
