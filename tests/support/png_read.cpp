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

bool write_png(const std::string& path, const RgbImage& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
        for (int y = 0; y < image.height; y++) {
            for (int x = 0; x < image.width; x++) {
                const uint32_t pixel = image.rgb[static_cast<size_t>(y) * image.width + x];
                row[3 * x] = static_cast<unsigned char>(pixel >> 16);
                row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(pixel);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
