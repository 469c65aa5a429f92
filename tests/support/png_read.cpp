#include "support/png_read.h"

#include <png.h>

#include <cstdio>

bool read_png(const std::string& path, RgbImage* image) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            image->width = static_cast<int>(png_get_image_width(png, info));
            image->height = static_cast<int>(png_get_image_height(png, info));
            std::vector<unsigned char> row(static_cast<size_t>(image->width) * 3);
            image->rgb.assign(static_cast<size_t>(image->width) * image->height, 0);
            for (int y = 0; y < image->height; y++) {
                png_read_row(png, row.data(), nullptr);
                for (int x = 0; x < image->width; x++) {
                    image->rgb[static_cast<size_t>(y) * image->width + x] =
                        static_cast<uint32_t>(row[3 * x]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 |
                        row[3 * x + 2];
                }
            }
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}
