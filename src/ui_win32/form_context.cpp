/*
 * Creates the form's child controls and measures, cuts and copies their ANSI text through GDI. The
 * fitting functions select the font into a device context and let the form's rules, cutPath and
 * cutEnd, choose the cut by asking for the widths of byte ranges. They then join the kept parts
 * with the ellipsis and leave the context with the font it had.
 */
#include "ui_win32/form_context.h"

#include "control/presenter.h"

namespace qs::win {

namespace {

constexpr std::string_view kEllipsis = "...";

MeasurePart measureIn(HDC dc, std::string_view text) {
  // Holds the context and a view of the text, not copies: both must outlive the rule's call, with
  // the font already selected.
  return [dc, text](size_t from, size_t to) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(to - from), &size);
    return static_cast<int>(size.cx);
  };
}

}  // namespace

HWND FormContext::create(const char* className, const char* text, DWORD style, DWORD extendedStyle,
                         int left, int top, int width, int height, int id) const {
  // A child window takes its control id in the place of the menu handle.
  const HWND control = CreateWindowExA(
      extendedStyle, className, text, WS_CHILD | style, px(left), px(top), px(width), px(height),
      form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

std::string_view untilZero(std::string_view bytes) {
  // Without a zero byte find() gives npos, and substr keeps the whole text.
  return bytes.substr(0, bytes.find('\0'));
}

int textWidth(HDC dc, HFONT font, std::string_view text) {
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

std::string fitPath(HWND control, HFONT font, std::string_view path, int width) {
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  const MeasurePart measure = measureIn(dc, path);
  const PathCut cut = cutPath(path, width, measureIn(dc, kEllipsis)(0, kEllipsis.size()), measure);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (cut.whole) return std::string(path);
  // With keep 3 and resume 10, bytes 3 to 9 give way to the ellipsis.
  return std::string(path.substr(0, cut.keep)) + std::string(kEllipsis) +
         std::string(path.substr(cut.resume));
}

std::string fitEnd(HDC dc, HFONT font, std::string_view text, int width) {
  const HGDIOBJ old = SelectObject(dc, font);
  const size_t keep = cutEnd(text.size(), width, measureIn(dc, kEllipsis)(0, kEllipsis.size()),
                             measureIn(dc, text));
  SelectObject(dc, old);
  if (keep == text.size()) return std::string(text);
  return std::string(text.substr(0, keep)) + std::string(kEllipsis);
}

void copyText(const std::string& text, char* ansi, wchar_t* wide, int capacity) {
  if (capacity <= 0) return;
  if (ansi) {
    // Cuts to capacity - 1 bytes and always ends the copy with a zero.
    lstrcpynA(ansi, text.c_str(), capacity);
  } else if (wide && MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, capacity) == 0) {
    // A text too long for the buffer makes the conversion return 0 and may leave no terminator, so
    // the last place gets one.
    wide[capacity - 1] = L'\0';
  }
}

}  // namespace qs::win
