// gdi_pixels_win32.cpp - a memory DC's bitmap as 0x00RRGGBB rows, through the real GDI (Windows
// only: elsewhere our GDI layer answers the same call from its own bitmaps).
#include <vector>

#include "winapi.h"

const uint32_t* gdi_bitmap_pixels(HDC dc, int* width, int* height) {
    static std::vector<uint32_t> pixels;
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    BITMAP shape = {};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof shape, &shape) == 0) return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shape.bmWidth;
    info.bmiHeader.biHeight = -shape.bmHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<size_t>(shape.bmWidth) * shape.bmHeight, 0);
    // GetDIBits wants the bitmap out of every DC while it reads: lend the DC a stand-in meanwhile.
    HBITMAP stand_in = CreateCompatibleBitmap(dc, 1, 1);
    SelectObject(dc, stand_in);
    const int rows =
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(shape.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, bitmap);
    DeleteObject(stand_in);
    if (rows != shape.bmHeight) return nullptr;
    for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
    *width = shape.bmWidth;
    *height = shape.bmHeight;
    return pixels.data();
}
