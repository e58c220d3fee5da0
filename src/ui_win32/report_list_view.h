#pragma once
// lvdisplay and lvpatch on Windows: virtual report lists over a ReportList, which give each
// cell when it is drawn. The captions are the model's, the widths the form's; a path in
// lvpatch's first column is drawn cut in its middle. Rows are taken in by the form's
// refresh rules: every kLiveListInterval while a walk pumps, none while too many wait to be
// put in order or rows it showed are gone.

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "control/presenter.h"
#include "module/report_list.h"
#include "ui_win32/form_context.h"

namespace qs::win {

class ReportListView {
 public:
  ReportListView(const ReportList& model, const FormContext& context, bool paths)
      : model_(model), context_(context), paths_(paths) {}

  void create(const char* name, int id, std::span<const int> widths);
  // Visibility always; the rows when `rows`; none when rows it shows are gone.
  void refresh(Refresh how, bool rows);
  HWND handle() const { return list_; }
  bool notify(const NMHDR& header, LPARAM lParam);

 private:
  static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data);
  // The cell's text, or as it is drawn.
  std::string cellText(int row, int column) const;

  const ReportList& model_;
  const FormContext& context_;
  const bool paths_;
  HWND list_ = nullptr;
  // The shown revision while the rows wait for a full refresh; no model reaches it.
  static constexpr uint64_t kRowsWait = UINT64_MAX;
  uint64_t revision_ = UINT64_MAX - 1;
  size_t shownRows_ = 0;
  bool painting_ = false;
  mutable bool fitting_ = false;
  std::string buffer_;
};

}  // namespace qs::win
