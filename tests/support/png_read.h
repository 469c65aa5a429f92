// png_read.h - an 8-bit RGB PNG into memory, for comparing pictures.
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
