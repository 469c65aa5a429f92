// window_icon.h - a window's _NET_WM_ICON images and the desktop icons' art, for comparing the two.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct IconImage {
    int width;
    int height;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top first
};

// Every image the window's _NET_WM_ICON holds, in its order; none when it has no such property.
std::vector<IconImage> window_icons(Display* display, Window window);
// desktop/icons/hicolor/SIZExSIZE/apps/PROGRAM.png (any PNG colour type) as ARGB; false if missing.
bool icon_art(const std::string& program, int size, IconImage* image);
