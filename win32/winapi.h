// winapi.h on Windows: the system's own API, in place of the stand-ins the other platforms use.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

// Not a Windows call: the pixels of the bitmap selected into a memory DC (rows top first,
// 0x00RRGGBB) and its size, or null; valid until the next call.
const uint32_t* gdi_bitmap_pixels(HDC dc, int* width, int* height);
