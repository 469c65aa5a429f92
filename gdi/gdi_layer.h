// gdi_layer.h - our stand-ins for the Windows API calls the viewers make, for platforms that lack
// them (include winapi.h, which picks these or the system's). Names, signatures and return
// conventions are the Windows ones, so a viewer's source builds unchanged against the real API.
//
// GDI: device contexts, bitmaps, the stock DC brush and pen, BitBlt and filled paths. Pixels are
// 32-bit 0x00RRGGBB; COLORREF is 0x00BBGGRR as on Windows. Handles are checked: a call given a
// handle it does not know, or an object of the wrong kind, fails (0 or NULL) and changes nothing.
// A memory DC starts with a 1 x 1 stock bitmap, the white stock brush and the black stock pen;
// SelectObject returns what it replaced; stock objects are never deleted. GetDC accepts the
// host's window handle (a BitBlt into that DC hands the pixels to the host's window thread, and
// the whole copy appears at once) and NULL for the screen, which serves only for compatibility.
// BitBlt within one bitmap copies as if through a temporary, whatever the overlap. A path holds
// any number of points (its storage is kept from one path to the next). FillPath fills the
// closed figures of the path with the selected brush by the even-odd rule: pixel (x, y) is filled
// when the point (x, y) lies inside, a point on a left or top edge inside, on a right or bottom
// edge outside; nothing is stroked. At most 247 objects (DCs, bitmaps) exist at once besides the
// stock ones; creating one more fails with NULL. Not thread-safe: one thread makes the calls.
// As Windows batches GDI calls, the pixel work of FillPath and BitBlt is done later, in order: on
// a drawing thread of the layer's own once a BitBlt hands a picture to the window (the calling
// thread may be one frame ahead), or when it is needed. GdiFlush, gdi_bitmap_pixels, deleting a
// bitmap and releasing the window's DC return once all of it is done.
//
// GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, size): the user's thousands
// separator from the C library's numeric setting (LC_ALL, then LC_NUMERIC, then LANG), read anew
// on every call without touching the process's own locale, in Windows-1252 (a no-break or narrow
// no-break space gives 0xA0). Returns the bytes written including the NUL, or 0 when the setting
// cannot be read, has no Windows-1252 form or does not fit. Other queries fail with 0.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint32_t COLORREF;
typedef uint32_t LCID;
typedef uint32_t LCTYPE;
typedef char* LPSTR;

typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HBITMAP;

struct POINT {
    int32_t x;
    int32_t y;
};
typedef POINT* LPPOINT;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ object);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop);
BOOL BeginPath(HDC dc);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL EndPath(HDC dc);
COLORREF SetDCBrushColor(HDC dc, COLORREF colour);
BOOL FillPath(HDC dc);
BOOL GdiFlush();

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// Not Windows calls: what tests and tools need to see of a memory DC's bitmap. The pixels of the
// bitmap selected into dc (row by row, 0x00RRGGBB) and its size, or null; current until the next
// drawing call (read them anew after it). Writing through them is allowed.
const uint32_t* gdi_bitmap_pixels(HDC dc, int* width, int* height);
// How many objects (DCs, bitmaps, brushes, pens) exist, stock objects not counted.
int gdi_object_count();
