// Whole frames of both variants, from the plain recursion and from the level-by-level generator
// in every kind of lanes this processor has, digested square by square (corners, depth and the
// sway_clock the hook sees) for frames 1, 2, 100 and 1,000 and for a far-run clock. Built once per
// optimisation level, the tree core included (tests/core_tests.cmake): every build must give the
// one committed digest, and the fast generator the reference's. Exit status 0 only then.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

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
    mix(digest, &sway_clock, sizeof sway_clock);
}

// The digest of one frame drawn from clock `start`, and the clock after it.
template <const TreeVariant& variant, bool reference>
uint64_t frame_digest(double start, double* after) {
    Digest digest = {0xCBF29CE484222325ull};
    sway_clock = start;
    if constexpr (reference) {
        generate_tree_reference<variant, digest_square>(&digest, variant.base_start.x, variant.base_start.y,
                                                        variant.base_end.x, variant.base_end.y,
                                                        variant.depth);
    } else {
        generate_tree<variant, digest_square>(&digest, variant.base_start.x, variant.base_start.y,
                                              variant.base_end.x, variant.base_end.y, variant.depth);
    }
    *after = sway_clock;
    mix(&digest, after, sizeof *after);
    return digest.hash;
}

const char* const LANES[] = {"scalar", "sse2", "avx2", "avx512", "neon"};

// Frames 1, 2, 100 and 1,000 (the clock brought there by the same repeated addition) and one
// from a clock of about 1.3e9 in magnitude; false when any lanes differ from the reference.
template <const TreeVariant& variant>
bool digest_variant(const char* name, Digest* all) {
    bool same = true;
    double clock = variant.clock_start;
    int at = 1;
    for (int frame : {1, 2, 100, 1000, -1}) {
        double start = variant.clock_start < 0 ? -1.3e9 : 1.3e9;
        if (frame > 0) {
            clock = sway_clock_after_frames(variant, clock, static_cast<uint32_t>(frame - at));
            at = frame;
            start = clock;
        }
        double reference_after = 0.0;
        const uint64_t reference = frame_digest<variant, true>(start, &reference_after);
        mix(all, &reference, sizeof reference);
        for (const char* lanes : LANES) {
            if (!tree_levels_use_lanes(lanes)) continue;
            double after = 0.0;
            const uint64_t fast = frame_digest<variant, false>(start, &after);
            if (fast != reference || std::memcmp(&after, &reference_after, sizeof after) != 0) {
                std::printf("%s frame %d: %s lanes give %016llx, the recursion %016llx\n", name, frame, lanes,
                            static_cast<unsigned long long>(fast),
                            static_cast<unsigned long long>(reference));
                same = false;
            }
        }
    }
    return same;
}

}  // namespace

// Angles whose phase a fused multiply-add would change: x * 2^32/2pi lies so close to a half
// unit that rounding the product before adding the bias (as the steps require) and not rounding
// it (a fused multiply-add) round to neighbouring phases. Whole frames hardly ever meet such an
// angle, so these catch a fused multiply-add where the digests cannot.
struct FusedSentinel {
    double x;
    int32_t phase;  // with the product rounded; fused it would be one off
};
const FusedSentinel FUSED_SENTINELS[] = {{3.6572951981678991e-09, 2}, {8.0460494359693771e-09, 6}};

bool no_fused_multiply_add() {
    bool good = true;
    for (const FusedSentinel& sentinel : FUSED_SENTINELS) {
        const double expected_sin = fast_trig_poly(sentinel.phase);
        const double expected_cos =
            fast_trig_poly(static_cast<int32_t>(static_cast<uint32_t>(sentinel.phase) + 0x40000000u));
        if (fast_trig_phase(sentinel.x) != sentinel.phase || fast_sin(sentinel.x) != expected_sin) {
            std::printf("fast_sin(%.17g): phase %d, expected %d: a fused multiply-add\n", sentinel.x,
                        fast_trig_phase(sentinel.x), sentinel.phase);
            good = false;
        }
        for (const char* lanes : LANES) {
            double sine = 0.0;
            double cosine = 0.0;
            if (!tree_levels_trig(lanes, &sentinel.x, &sine, &cosine, 1)) continue;
            if (sine != expected_sin || cosine != expected_cos) {
                std::printf("%s lanes: fast_sin/fast_cos(%.17g) fused a multiply-add\n", lanes, sentinel.x);
                good = false;
            }
        }
    }
    return good;
}

int main() {
    Digest all = {0xCBF29CE484222325ull};
    const bool unfused = no_fused_multiply_add();
    bool same = digest_variant<OPENGL_TREE_VARIANT>("treeview_gl", &all);
    same = digest_variant<GDI_TREE_VARIANT>("treeview_gdi", &all) && same;
    std::printf("lanes here:");
    for (const char* lanes : LANES) {
        if (tree_levels_use_lanes(lanes)) std::printf(" %s", lanes);
    }
    std::printf("\ndigest %016llx, expected %016llx\n", static_cast<unsigned long long>(all.hash),
                static_cast<unsigned long long>(TREE_DIGEST_EXPECTED));
    return same && unfused && all.hash == TREE_DIGEST_EXPECTED ? 0 : 1;
}
