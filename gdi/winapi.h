// winapi.h - the Windows API the viewers call: the system's own on Windows, our stand-ins
// (gdi_layer.h) everywhere else. Include this, never either of them directly.
#pragma once

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

// Not a Windows call: the pixels of the bitmap selected into a memory DC (rows top first,
// 0x00RRGGBB) and its size, or null; valid until the next call (gdi/gdi_pixels_win32.cpp).
const uint32_t* gdi_bitmap_pixels(HDC dc, int* width, int* height);
#else
#include "gdi_layer.h"
#endif
