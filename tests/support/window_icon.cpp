#include "support/window_icon.h"

#include <X11/Xatom.h>
#include <png.h>

std::vector<IconImage> window_icons(Display* display, Window window) {
    std::vector<IconImage> images;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 22, False,
                           XA_CARDINAL, &type, &format, &count, &left, &data) != Success ||
        data == nullptr) {
        return images;
    }
    const long* items = reinterpret_cast<const long*>(data);  // 32-bit items arrive as longs
    for (unsigned long at = 0; format == 32 && at + 2 <= count;) {
        IconImage image = {static_cast<int>(items[at]), static_cast<int>(items[at + 1]), {}};
        const unsigned long pixels =
            static_cast<unsigned long>(image.width) * static_cast<unsigned long>(image.height);
        if (image.width <= 0 || image.height <= 0 || at + 2 + pixels > count) break;
        for (unsigned long i = 0; i < pixels; i++)
            image.argb.push_back(static_cast<uint32_t>(items[at + 2 + i]));
        images.push_back(image);
        at += 2 + pixels;
    }
    XFree(data);
    return images;
}

bool icon_art(const std::string& program, int size, IconImage* image) {
    const std::string path = std::string(TREEVIEW_SOURCE_DIR) + "/desktop/icons/hicolor/" +
                             std::to_string(size) + "x" + std::to_string(size) + "/apps/" + program + ".png";
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->argb.assign(static_cast<size_t>(png.width) * png.height, 0);
    return png_image_finish_read(&png, nullptr, image->argb.data(), 0, nullptr) != 0;
}
