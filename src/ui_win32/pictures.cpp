#include "ui_win32/pictures.h"

#include <cstdint>
#include <cstring>

#include "control/form_layout.h"

namespace qs::win {

HIMAGELIST pictureList(HINSTANCE instance, int dpi, int resource, int first, int count) {
  static constexpr int kSizes[] = {16, 20, 24, 32};
  int which = 0;
  for (int i = 0; i < 4; ++i) {
    if (kSizes[i] <= MulDiv(kPictureSize, dpi, 96)) which = i;
  }
  const int size = kSizes[which];
  const HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(resource + which),
                                    MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return nullptr;
  const auto* pixels = static_cast<const uint8_t*>(LockResource(LoadResource(instance, found)));
  const size_t pictureBytes = static_cast<size_t>(size) * size * 4;
  const DWORD available = SizeofResource(instance, found);
  const int pictures = static_cast<int>(available / pictureBytes);

  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, count, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  for (int p = first; p < pictures && p < first + count; ++p) {
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) continue;
    std::memcpy(bits, pixels + static_cast<size_t>(p) * pictureBytes, pictureBytes);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  return list;
}

}  // namespace qs::win
