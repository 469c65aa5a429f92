// host_icon_art.h - the viewers' icons as PNG files compiled into the host (made at build time
// from desktop/icons by cmake/embed_icon_art.cmake): each viewer's art at 16, 24, 32, 48, 64 and
// 128 pixels, as the desktop's menus show it.
#pragma once

constexpr int HOST_ICON_SIZES = 6;

struct HostIconArt {
    int size;  // width and height in pixels
    const unsigned char* png;
    unsigned png_bytes;
};

extern const HostIconArt HOST_ICON_ART_gl[HOST_ICON_SIZES];
extern const HostIconArt HOST_ICON_ART_gdi[HOST_ICON_SIZES];
