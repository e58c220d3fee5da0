#pragma once
// Toolkit over the system's own boxes and dialogs: MessageBoxA, GetOpenFileNameA and the
// shell's folder browser; pumpEvents runs the thread's message queue (PeekMessageA,
// TranslateMessage, DispatchMessageA) at most once every kPumpInterval milliseconds, for
// at most kPumpBudget milliseconds.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "control/toolkit.h"

namespace qs::win {

inline constexpr uint64_t kPumpInterval = 10;
inline constexpr uint64_t kPumpBudget = 5;

class Win32Toolkit : public Toolkit {
 public:
  enum class Refresh { Full, Live };

  // The window that owns the boxes, and how to bring it up to its models first.
  void attach(HWND owner, std::function<void(Refresh)> refresh);

  void showPlain(std::string_view text) override;
  void showInformation(std::string_view text) override;
  Answer confirm(std::string_view text) override;
  void showError(std::string_view text) override;
  std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) override;
  bool browseFolder(std::string& folder) override;
  void pumpEvents() override;

  // Splits what GetOpenFileNameA leaves in its buffer with several files allowed: the
  // folder, then each name, each ended by a zero; or one full path.
  static std::vector<std::string> chosenFiles(const char* buffer);

 private:
  int box(std::string_view text, const char* caption, UINT style);
  void refreshWindow(Refresh how = Refresh::Full);
  HWND owner() const;

  HWND owner_ = nullptr;
  std::function<void(Refresh)> refresh_;
  uint64_t lastPump_ = 0;
  bool pumped_ = false;
};

}  // namespace qs::win
