// host_sdl_pixels.cpp - the GDI mode's pictures (0x00RRGGBB) into a window surface of another
// pixel format: 16-bit displays (RGB565, RGB555) and 32-bit surfaces whose channels lie elsewhere.
//
// Each channel becomes the nearest level the surface has (round(v * max / 255)), which SDL's own
// blits do not give (they keep the top bits: 160 becomes 20 of 31 instead of 19). One table per
// channel, made when the surface changes; a row costs three look-ups a pixel and allocates nothing.
// Limits: 2 or 4 bytes a pixel, no palette; 8-bit and 24-bit-packed surfaces are refused.
// Depends on SDL2's pixel format description only.
#include "host_sdl.h"

#include <cstring>

bool host_sdl_pixel_writer_for(const SDL_PixelFormat* format, PixelWriter* writer) {
    if (format == nullptr || format->palette != nullptr) return false;
    if (format->BytesPerPixel != 2 && format->BytesPerPixel != 4) return false;
    writer->bytes = format->BytesPerPixel;
    writer->direct = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 &&
                     format->Gmask == 0x0000FF00 && format->Bmask == 0x000000FF;
    const uint32_t masks[3] = {format->Rmask, format->Gmask, format->Bmask};
    const uint8_t shifts[3] = {format->Rshift, format->Gshift, format->Bshift};
    uint32_t* tables[3] = {writer->red, writer->green, writer->blue};
    for (int channel = 0; channel < 3; channel++) {
        if (masks[channel] == 0) return false;
        const uint32_t top = masks[channel] >> shifts[channel];  // the channel's highest level
        for (uint32_t v = 0; v < 256; v++) tables[channel][v] = ((v * top + 127) / 255) << shifts[channel];
    }
    return true;
}

void host_sdl_write_pixels(const PixelWriter& writer, void* to, const uint32_t* from, int count) {
    if (writer.direct) {
        std::memcpy(to, from, static_cast<size_t>(count) * 4);
        return;
    }
    if (writer.bytes == 2) {
        uint16_t* out = static_cast<uint16_t*>(to);
        for (int i = 0; i < count; i++) {
            const uint32_t p = from[i];
            out[i] = static_cast<uint16_t>(writer.red[(p >> 16) & 0xFF] | writer.green[(p >> 8) & 0xFF] |
                                           writer.blue[p & 0xFF]);
        }
        return;
    }
    uint32_t* out = static_cast<uint32_t*>(to);
    for (int i = 0; i < count; i++) {
        const uint32_t p = from[i];
        out[i] = writer.red[(p >> 16) & 0xFF] | writer.green[(p >> 8) & 0xFF] | writer.blue[p & 0xFF];
    }
}
