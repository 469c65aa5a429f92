// Built several times with different optimisation flags (TREE_DIGEST_NAME names each copy): the
// digest of whole frames must not depend on how the generator was compiled.
#include <cstdint>
#include <cstring>

#include "tree.h"

namespace {

struct Digest {
    uint64_t hash;
};

void mix(Digest* digest, const void* bytes, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; i++) digest->hash = (digest->hash ^ p[i]) * 0x100000001B3ull;
}

void digest_square(Digest* digest, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    const Point corners[4] = {p1, p2, p3, p4};
    mix(digest, corners, sizeof corners);
    mix(digest, &depth, 1);
}

template <const TreeVariant& variant>
void digest_frames(Digest* digest, int frames) {
    sway_clock = variant.clock_start;
    for (int i = 0; i < frames; i++) {
        generate_tree<variant, digest_square>(digest, variant.base_start.x, variant.base_start.y, variant.base_end.x,
                                              variant.base_end.y, variant.depth);
    }
    mix(digest, &sway_clock, sizeof sway_clock);
}

}  // namespace

uint64_t TREE_DIGEST_NAME() {
    Digest digest = {0xCBF29CE484222325ull};
    digest_frames<OPENGL_TREE_VARIANT>(&digest, 2);
    digest_frames<GDI_TREE_VARIANT>(&digest, 3);
    return digest.hash;
}
