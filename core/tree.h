// tree.h - the swaying Pythagoras tree generator.
//
// A program binds its constants and its drawing hook at compile time:
//
//     void emit_square(Target target, Point p1, Point p2, Point p3, Point p4, uint8_t depth);
//     inline void draw_tree(Target t, float x1, float y1, float x2, float y2, uint8_t depth) {
//         generate_tree<OPENGL_TREE_VARIANT, emit_square>(t, x1, y1, x2, y2, depth);
//     }
//
// so each square costs one direct (usually inlined) call of the hook; tests bind a recording hook
// the same way. One call computes the square on the base P1-P2, sways the apex over its far side by
// fast_cos/fast_sin of its coordinates and of sway_clock, advances sway_clock by the variant's step,
// hands the square to the hook (P1, P2, then P3 over P2 and P4 over P1) and recurses on the two legs
// of the triangle, depth-first pre-order, to depth 0: a root of depth D makes 2^(D+1) - 1 calls.
//
// Float and double operations are rounded in their own precision exactly as written; the build uses
// -ffp-contract=off (and SSE2 on x86) so that every program and every build type draws the same
// bits. sway_clock is process-wide: each program starts it at its variant's clock_start, and
// nothing but generate_tree changes it. Single-threaded; no allocation.
//
// generate_tree_reference is the recursion as the steps read; generate_tree gives the same squares
// in the same order, the same sway_clock at every hook call and after, several times faster: it
// computes a frame level by level in packed lanes (tree_levels.h) for depths up to 16.
#pragma once

#include <cstdint>

#include "fast_trig.h"
#include "tree_levels.h"

struct Point {
    float x;
    float y;
};

enum ChildOrder : uint8_t { right_first, left_first };

struct TreeVariant {
    double clock_start;
    double clock_step;
    Point base_start;
    Point base_end;
    uint8_t depth;
    ChildOrder child_order;
};

inline constexpr TreeVariant OPENGL_TREE_VARIANT = {-65535.0,         0.0001, {540.0f, 700.0f},
                                                    {660.0f, 700.0f}, 16,     right_first};
inline constexpr TreeVariant GDI_TREE_VARIANT = {0.0, 0.0025,    {550.0f, 700.0f}, {650.0f, 700.0f},
                                                 11,  left_first};

// One per process; a program sets it to its variant's clock_start at start and never resets it.
extern double sway_clock;

// Generator calls (and squares, and clock steps) in one frame of the variant: 2^(depth+1) - 1,
// which is exact up to depth 31 (2^32 - 1) and held at UINT32_MAX beyond.
constexpr uint32_t tree_calls_per_frame(const TreeVariant& variant) {
    return variant.depth >= 31 ? UINT32_MAX : (uint32_t{2} << variant.depth) - 1;
}

// The clock after `additions` repeated additions of step, each rounded (never clock + n * step,
// which rounds differently): bit for bit the loop of additions, in a few steps per binade
// (sway_clock.cpp says why that is exact).
double sway_clock_after_additions(double clock, double step, uint64_t additions);

// The clock `frames` whole frames after `clock`: each generator call's step added in turn, as the
// frames themselves add them.
inline double sway_clock_after_frames(const TreeVariant& variant, double clock, uint32_t frames) {
    return sway_clock_after_additions(clock, variant.clock_step,
                                      uint64_t{frames} * tree_calls_per_frame(variant));
}

// The generator as a plain recursion, step by step: the reference the fast path is tested against,
// and the path for the standard sine and cosine the benchmarks compare with.
template <const TreeVariant& variant, auto emit_square, auto sine = fast_sin, auto cosine = fast_cos,
          typename Target>
void generate_tree_reference(Target target, float x1, float y1, float x2, float y2, uint8_t depth) {
    const float dx = x2 - x1;
    const float dy = y1 - y2;
    const float x3 = x2 - dy;
    const float y3 = y2 - dx;
    const float x4 = x1 - dy;
    const float y4 = y1 - dx;

    const double t = sway_clock;
    const double c = cosine((static_cast<double>(x4) + t) / 400.0);
    const float xm =
        static_cast<float>(static_cast<double>(x4) + static_cast<double>(dx - dy) / (2.5 - c / 1.5));
    const double s = sine((static_cast<double>(y4 + xm) - t) / 500.0);
    const float ym = static_cast<float>(static_cast<double>(y4) - static_cast<double>(dy + dx) / (s + 2.25));

    sway_clock = sway_clock + variant.clock_step;
    emit_square(target, Point{x1, y1}, Point{x2, y2}, Point{x3, y3}, Point{x4, y4}, depth);

    if (depth == 0) return;
    const uint8_t child = static_cast<uint8_t>(depth - 1);
    if constexpr (variant.child_order == right_first) {
        generate_tree_reference<variant, emit_square, sine, cosine>(target, xm, ym, x3, y3, child);
        generate_tree_reference<variant, emit_square, sine, cosine>(target, x4, y4, xm, ym, child);
    } else {
        generate_tree_reference<variant, emit_square, sine, cosine>(target, x4, y4, xm, ym, child);
        generate_tree_reference<variant, emit_square, sine, cosine>(target, xm, ym, x3, y3, child);
    }
}

// The last tree_levels_build's frame to the hook, in the recursion's order (pre-order, the first
// child's subtree before the second's), with the corners it computes and sway_clock as it has it.
template <auto emit_square, typename Target>
void tree_levels_walk(Target target, uint8_t depth) {
    const uint32_t calls = (uint32_t{2} << depth) - 1;
    for (uint32_t n = 0; n < calls; n++) {
        const uint32_t visit = tree_level_order[n];
        const TreeBase base = tree_level_nodes[visit & 0xFFFFFF];
        const float dx = base.x2 - base.x1;
        const float dy = base.y1 - base.y2;
        sway_clock = tree_level_clock[n + 1];
        emit_square(target, Point{base.x1, base.y1}, Point{base.x2, base.y2},
                    Point{base.x2 - dy, base.y2 - dx}, Point{base.x1 - dy, base.y1 - dx},
                    static_cast<uint8_t>(visit >> 24));
    }
}

// One frame: the tree on the base P1-P2 to the given depth. With the fast sine and cosine the
// squares are computed level by level in packed lanes (tree_levels.h) and handed over in the
// recursion's order; the hook sees exactly what generate_tree_reference gives it.
template <const TreeVariant& variant, auto emit_square, auto sine = fast_sin, auto cosine = fast_cos,
          typename Target>
void generate_tree(Target target, float x1, float y1, float x2, float y2, uint8_t depth) {
    if constexpr (sine == fast_sin && cosine == fast_cos) {
        if (tree_levels_build(variant.clock_step, variant.child_order == right_first, x1, y1, x2, y2,
                              depth)) {
            tree_levels_walk<emit_square>(target, depth);
            return;
        }
    }
    generate_tree_reference<variant, emit_square, sine, cosine>(target, x1, y1, x2, y2, depth);
}
