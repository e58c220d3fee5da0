#include "ui_win32/report_list_view.h"

#include <algorithm>
#include <climits>

#include "control/form_layout.h"

namespace qs::win {

namespace {

// Room a cell's text leaves on its right, where the control would cut a wider text at its end.
constexpr int kCellPadding = 12;

}  // namespace

void ReportListView::create(const char* name, int id, std::span<const int> widths) {
  list_ = context_.create(
      WC_LISTVIEWA, name,
      WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
      WS_EX_CLIENTEDGE, 0, kListTop, kClientWidth, kPaneHeight, id);
  SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  const auto& captions = model_.captions();
  for (size_t index = 0; index < captions.size() && index < widths.size(); ++index) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = context_.px(widths[index]);
    column.pszText = const_cast<char*>(captions[index].c_str());
    SendMessageA(list_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&column));
  }
  SetWindowSubclass(list_, &ReportListView::listProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void ReportListView::refresh(Refresh how, bool rows) {
  // Emptied before it shows: drawing the rows it had would read them in order, or read rows
  // that are gone.
  const bool wait = rowsWait(how, model_) || (!rows && rowsGone(shownRows_, model_));
  if (wait && revision_ != kRowsWait) {
    SendMessageA(list_, LVM_SETITEMCOUNT, 0, LVSICF_NOSCROLL);
    revision_ = kRowsWait;
    shownRows_ = 0;
  }
  const bool visible = (GetWindowLongPtrA(list_, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible != model_.visible()) ShowWindow(list_, model_.visible() ? SW_SHOWNA : SW_HIDE);
  if (wait || !rows || model_.revision() == revision_) return;
  revision_ = model_.revision();
  shownRows_ = std::min<size_t>(model_.rowCount(), INT_MAX);
  SendMessageA(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(shownRows_), LVSICF_NOSCROLL);
  InvalidateRect(list_, nullptr, FALSE);
}

std::string ReportListView::cellText(int row, int column) const {
  // A handler that ran inside a pump may have emptied the list since the last refresh.
  if (row < 0 || static_cast<size_t>(row) >= model_.rowCount() || column < 0) return {};
  const std::string_view text =
      untilZero(model_.cell(static_cast<size_t>(row), static_cast<size_t>(column)));
  if (!paths_ || column != 0 || !painting_ || fitting_) return std::string(text);
  fitting_ = true;
  // The list pads its cells on either side; a text wider than what is left it cuts at the end.
  const int width =
      static_cast<int>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, 0, 0)) - context_.px(kCellPadding);
  std::string shown = fitPath(list_, context_.font, text, width);
  fitting_ = false;
  return shown;
}

LRESULT CALLBACK ReportListView::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<ReportListView*>(data);
  if (self && list == self->list_ && (message == WM_PAINT || message == WM_PRINTCLIENT)) {
    self->painting_ = true;
    const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    self->painting_ = false;
    return result;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

bool ReportListView::notify(const NMHDR& header, LPARAM lParam) {
  if (header.hwndFrom != list_ ||
      (header.code != LVN_GETDISPINFOA && header.code != LVN_GETDISPINFOW)) {
    return false;
  }
  auto& item = reinterpret_cast<NMLVDISPINFOA*>(lParam)->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return true;
  buffer_ = cellText(item.iItem, item.iSubItem);
  if (header.code == LVN_GETDISPINFOA) {
    copyText(buffer_, item.pszText, nullptr, item.cchTextMax);
  } else {
    auto& wide = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
    copyText(buffer_, nullptr, wide.pszText, wide.cchTextMax);
  }
  return true;
}

}  // namespace qs::win
