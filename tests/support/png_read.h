// png_read.h - an 8-bit RGB PNG into memory, for comparing pictures, and back into a file (a screen
// a test failed on, kept for a person to look at). Uses libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width;
    int height;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows top first
};

// False when the file is missing or not an 8-bit RGB PNG.
bool read_png(const std::string& path, RgbImage* image);
// False when the file cannot be written.
bool write_png(const std::string& path, const RgbImage& image);
// How many of its pixels are exactly this colour.
inline int colour_count(const RgbImage& image, uint32_t colour) {
    int count = 0;
    for (uint32_t pixel : image.rgb) count += pixel == colour;
    return count;
}
