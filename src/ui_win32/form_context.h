#pragma once
// What every part of the Windows window makes its control with: the program, the form's
// window, the dpi every length scales by and the form's font; and the one way an event
// enters the form (the main window's run(), at the form's boundary).

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace qs::win {

struct FormContext {
  HINSTANCE instance = nullptr;
  HWND form = nullptr;
  int dpi = 96;
  HFONT font = nullptr;
  std::function<void(const std::function<void()>&)> run;

  int px(int length) const { return MulDiv(length, dpi, 96); }
  // A child of the form at a place of the form (96-dpi lengths), with the form's font.
  HWND create(const char* className, const char* text, DWORD style, DWORD extendedStyle, int left,
              int top, int width, int height, int id) const;
};

std::string_view untilZero(std::string_view bytes);
int textWidth(HDC dc, HFONT font, std::string_view text);
// A path as it fits `width` pixels of `control` in `font`, cut in its middle by the form's rule.
std::string fitPath(HWND control, HFONT font, std::string_view path, int width);
// A text with a trailing ellipsis so that it fits `width` pixels, by the form's rule.
std::string fitEnd(HDC dc, HFONT font, std::string_view text, int width);
// Copies a text into a notification's ANSI or wide buffer.
void copyText(const std::string& text, char* ansi, wchar_t* wide, int capacity);

}  // namespace qs::win
