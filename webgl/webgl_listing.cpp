// webgl_listing.cpp - the primitives of the last recording as text, for tests and for anyone who
// wants to see what a frame sent: one line a primitive, "MODE RRGGBB COUNT X Y X Y ...", the mode
// and colour (of the first vertex) in hex, then each vertex's coordinates as the eight hex digits
// of their single-precision bits (exact, and easy to compare to the bit). The page calls it as
// Module._webgl_primitive_listing(); the text stays valid until the next call.
#include <cstdio>
#include <cstring>
#include <vector>

#include "webgl_layer.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define LISTING_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define LISTING_EXPORT extern "C"
#endif

// ---- module state ------------------------------------------------------------------------------

static std::vector<char> listing;

// ---- functions ---------------------------------------------------------------------------------

static uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

LISTING_EXPORT const char* webgl_primitive_listing() {
    const GlRecording& r = gl_recording;
    listing.clear();
    char line[64];
    for (const GlPrimitive& p : r.primitives) {
        const GlVertex* v = r.vertices.data() + p.first;
        const uint8_t* c = p.count > 0 ? v[0].rgba : nullptr;
        int length = std::snprintf(line, sizeof line, "%X %02X%02X%02X %u", p.mode, c ? c[0] : 0,
                                   c ? c[1] : 0, c ? c[2] : 0, p.count);
        listing.insert(listing.end(), line, line + length);
        for (uint32_t i = 0; i < p.count; i++) {
            length = std::snprintf(line, sizeof line, " %08X %08X", bits_of(v[i].x), bits_of(v[i].y));
            listing.insert(listing.end(), line, line + length);
        }
        listing.push_back('\n');
    }
    listing.push_back(0);
    return listing.data();
}
