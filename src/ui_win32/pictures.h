#pragma once
// The program's pictures on Windows, rendered from src/ui's drawings into the resources at
// 16, 20, 24 and 32 pixels: the toolbar's normal, disabled and hot strips and the tree's.

#include <windows.h>

#include <commctrl.h>

namespace qs::win {

// `count` pictures from `first` of the strip `resource`, at the largest size that the
// dpi's 16 pixels hold; null when the resource is missing.
HIMAGELIST pictureList(HINSTANCE instance, int dpi, int resource, int first, int count);

}  // namespace qs::win
