// host_sdl_icon.cpp - the window's icon on X11: _NET_WM_ICON, which task bars and window switchers
// read (docs/desktops.md, "The window's icon"), holding the desktop icon's art at every size from
// 16 to 128 pixels, so each picks the nearest without scaling a large one down. The OpenGL window carries
// treeview_gl's tree, the GDI window treeview_gdi's. Wayland has no such property: there the
// compositor finds the icon through the desktop entry the window's app id names.
// Depends on Xlib and stb_image (PNG decoding of the embedded art, host_icon_art.h).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include "host_icon_art.h"
#include "host_sdl.h"

void host_sdl_set_icon(SDL_Window* window, bool opengl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const HostIconArt* art = opengl ? HOST_ICON_ART_gl : HOST_ICON_ART_gdi;
    // Width, height, then the rows of 0xAARRGGBB pixels, for each size; longs, as Xlib takes
    // 32-bit properties.
    std::vector<long> icon;
    for (int i = 0; i < HOST_ICON_SIZES; i++) {
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* rgba = stbi_load_from_memory(art[i].png, static_cast<int>(art[i].png_bytes), &width, &height,
                                              &channels, 4);
        if (rgba == nullptr) continue;
        icon.push_back(width);
        icon.push_back(height);
        for (long p = 0; p < static_cast<long>(width) * height; p++) {
            const stbi_uc* at = rgba + 4 * p;
            icon.push_back(static_cast<long>(static_cast<unsigned long>(at[3]) << 24 | at[0] << 16 |
                                             at[1] << 8 | at[2]));
        }
        stbi_image_free(rgba);
    }
    if (icon.empty()) return;
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
    XFlush(display);
}
