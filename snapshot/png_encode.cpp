// png_encode.cpp - 8-bit RGB rows to a compressed PNG in memory, for both platforms, through
// stb_image_write (Debian's libstb-dev): one encoder, no hand-written deflate.
#include "snapshot_io.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// stb_image_write hands over the encoded file in pieces, passing back the vector pointer that
// encode_png gave it. Each piece goes at the end, so the order of calls is the order of the bytes.
static void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Clearing first matters because append only adds: a reused vector would otherwise keep the
// previous picture in front. The stride of width * 3 means rows are packed without padding, so 100
// pixels take exactly 300 bytes.
bool encode_png(const uint8_t* rgb, int width, int height, std::vector<uint8_t>* png) {
    png->clear();
    return stbi_write_png_to_func(append, png, width, height, 3, rgb, width * 3) != 0 && !png->empty();
}

// Encoding finishes in memory before path is touched, so a failed encode leaves an existing file
// alone.
bool write_png(const char* path, const uint8_t* rgb, int width, int height, char* why, size_t why_size) {
    std::vector<uint8_t> png;
    if (!encode_png(rgb, width, height, &png)) {
        std::snprintf(why, why_size, "cannot encode the %d x %d picture", width, height);
        return false;
    }
    return write_output(path, png.data(), png.size(), why, why_size);
}
