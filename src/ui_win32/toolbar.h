#pragma once
// TBToolbar1 on Windows: the five buttons with their pictures and captions, the line and
// the blank gaps between them as one table, the captions' font by the form's fitting rule,
// the tooltips and the keys of the commands. A disabled button shows no hot picture and no
// tooltip.

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cstdint>

#include "control/buttons.h"
#include "ui_win32/form_context.h"

namespace qs::win {

class Toolbar {
 public:
  explicit Toolbar(const FormContext& context) : context_(context) {}
  ~Toolbar();
  Toolbar(const Toolbar&) = delete;
  Toolbar& operator=(const Toolbar&) = delete;

  void create();
  void refresh(const Buttons& buttons);
  // The toolbar's and its tooltips' notifications; true when handled, with `result`.
  bool notify(const NMHDR& header, LPARAM lParam, LRESULT& result);
  // The commands' keys, for the message loop's TranslateAccelerator.
  HACCEL accelerators() const { return accelerators_; }

 private:
  HFONT fitFont(int slot, int& buttonWidth);
  bool enabled(int command) const;

  const FormContext& context_;
  HWND toolbar_ = nullptr;
  HFONT font_ = nullptr;  // owned when not the form's
  std::array<HIMAGELIST, 3> pictures_{};
  HACCEL accelerators_ = nullptr;
  uint64_t revision_ = UINT64_MAX;
};

}  // namespace qs::win
