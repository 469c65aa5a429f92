// tree_levels.cpp - the fast path's tables, its clock table, the one-lane kernel and the choice of
// lanes for this processor.
#include "tree_levels.h"

#include <cmath>
#include <cstring>

#include "fast_trig.h"
#include "tree.h"
#include "tree_levels_lanes.h"

alignas(64) TreeBase tree_level_nodes[TREE_LEVELS_MAX_NODES];
alignas(64) double tree_level_clock[TREE_LEVELS_MAX_NODES + 1];
alignas(64) uint32_t tree_level_order[TREE_LEVELS_MAX_NODES];
alignas(64) static int32_t tree_level_index[TREE_LEVELS_MAX_NODES];
static int order_depth = -1;  // the depth tree_level_order was made for

namespace {

#include "tree_levels_kernel.h"

// One lane: the generator's scalar operations, for levels narrower than the packed lanes.
struct ScalarLanes {
    static constexpr uint32_t N = 1;
    using F = float;
    using D = double;
    using I = int32_t;
    static F sub_f(F a, F b) { return a - b; }
    static F add_f(F a, F b) { return a + b; }
    static D widen(F a) { return static_cast<double>(a); }
    static F narrow(D a) { return static_cast<float>(a); }
    static D add(D a, D b) { return a + b; }
    static D sub(D a, D b) { return a - b; }
    static D mul(D a, D b) { return a * b; }
    static D div(D a, D b) { return a / b; }
    static D load(const double* x) { return *x; }
    static void store(double* out, D value) { *out = value; }
    static D set(double a) { return a; }
    static I bits(D s) {
        uint64_t pattern;
        std::memcpy(&pattern, &s, sizeof pattern);
        return static_cast<int32_t>(static_cast<uint32_t>(pattern));
    }
    static I add32(I a, I b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    static I sub32(I a, I b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    }
    template <int n>
    static I shl32(I a) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
    }
    template <int n>
    static I sar32(I a) {
        return a >> n;
    }
    static I xor32(I a, I b) { return a ^ b; }
    static I set32(int32_t a) { return a; }
    static I mul_high(I a, I b) { return fast_trig_mul_high(a, b); }
    static D to_double(I r) { return static_cast<double>(r); }
    static D gather(const double* clock, const int32_t* index) { return clock[index[0]]; }
    static void load_bases(const TreeBase* in, F& x1, F& y1, F& x2, F& y2) {
        x1 = in->x1;
        y1 = in->y1;
        x2 = in->x2;
        y2 = in->y2;
    }
    static void store_children(TreeBase* out, F a0, F a1, F a2, F a3, F b0, F b1, F b2, F b3) {
        out[0] = {a0, a1, a2, a3};
        out[1] = {b0, b1, b2, b3};
    }
    // A node's children are calls n + 1 and n + 1 + second_offset.
    static void store_indices(int32_t* out, const int32_t* index, int32_t second_offset) {
        out[0] = index[0] + 1;
        out[1] = index[0] + 1 + second_offset;
    }
};

// clock[1..calls] as clock[0] plus the step added again and again, each sum rounded, without
// waiting on one addition after another. Where a run of sums stays strictly inside one binade
// (2^E < |T| < 2^(E+1), one sign) every addition adds exactly the same delta, the step rounded to
// that binade's spacing u, unless the step lies exactly halfway between two multiples of u (a
// tie, which rounds by the sum's last bit): so outside ties the run is T + i * delta, each term
// exact (i * delta is a multiple of u with fewer than 53 bits, and the sum is a multiple of u
// within the binade). Everything else (zero, subnormals, a binade's edge, ties) is added one by
// one as before.
void fill_clock(double* clock, uint32_t calls, double step) {
    constexpr uint32_t RUN = 64;
    uint32_t n = 0;
    while (n < calls) {
        const double t = clock[n];
        const double next = t + step;
        const uint32_t run = calls - n < RUN ? calls - n : RUN;
        int exponent = 0;
        const double magnitude = std::fabs(t);
        bool straight = std::isnormal(t) && run > 1;
        if (straight) {
            std::frexp(magnitude, &exponent);  // 2^(exponent-1) <= |t| < 2^exponent
            const double low = std::ldexp(1.0, exponent - 1);
            const double high = std::ldexp(1.0, exponent);
            const double u = std::ldexp(1.0, exponent - 53);
            const double delta = next - t;  // exact: both in one binade (checked below)
            const double last = t + static_cast<double>(run) * delta;
            straight = magnitude > low && std::fabs(last) > low && std::fabs(last) < high &&
                       std::signbit(last) == std::signbit(t) && std::fabs(delta) <= std::ldexp(u, 46) &&
                       std::fabs(step - delta) != 0.5 * u;
            if (straight) {
                for (uint32_t i = 1; i <= run; i++) clock[n + i] = t + static_cast<double>(i) * delta;
                n += run;
                continue;
            }
        }
        clock[n + 1] = next;
        n++;
    }
}

// The recursion's visiting order over the level tables: below a node its first child; after a
// leaf, up past every second child's finished subtree, then to the next sibling.
void make_order(uint32_t depth) {
    const uint32_t calls = (uint32_t{2} << depth) - 1;
    uint32_t level = 0;
    uint32_t j = 0;
    for (uint32_t n = 0; n < calls; n++) {
        tree_level_order[n] = ((uint32_t{1} << level) - 1 + j) | (depth - level) << 24;
        if (level < depth) {
            level++;
            j *= 2;
            continue;
        }
        while (j & 1) {
            j >>= 1;
            level--;
        }
        j++;
    }
}

// The kinds of lanes this build has and this processor runs, narrowest first.
struct LanesHere {
    const TreeLevelLanes* kinds[5];
    int count;
};

const LanesHere& lanes_here() {
    static const LanesHere here = [] {
        LanesHere found = {{&tree_levels_scalar_lanes}, 1};
#if defined(__x86_64__) || defined(_M_X64)
        found.kinds[found.count++] = &tree_levels_sse2_lanes;
        if (__builtin_cpu_supports("avx2")) found.kinds[found.count++] = &tree_levels_avx2_lanes;
        if (__builtin_cpu_supports("avx512f")) found.kinds[found.count++] = &tree_levels_avx512_lanes;
#elif defined(__aarch64__)
        found.kinds[found.count++] = &tree_levels_neon_lanes;
#endif
        return found;
    }();
    return here;
}

const TreeLevelLanes* best_lanes() { return lanes_here().kinds[lanes_here().count - 1]; }

const TreeLevelLanes* lanes_named(const char* name) {
    for (int i = 0; i < lanes_here().count; i++) {
        if (std::strcmp(lanes_here().kinds[i]->name, name) == 0) return lanes_here().kinds[i];
    }
    return nullptr;
}

const TreeLevelLanes* lanes = nullptr;

}  // namespace

const TreeLevelLanes tree_levels_scalar_lanes = lanes_of<ScalarLanes, 1>("scalar");

bool tree_levels_trig(const char* name, const double* x, double* sine, double* cosine, uint32_t count) {
    const TreeLevelLanes* chosen = lanes_named(name);
    if (chosen == nullptr) return false;
    constexpr uint32_t WIDEST = 8;
    double in[WIDEST] = {};
    double s[WIDEST];
    double c[WIDEST];
    for (uint32_t i = 0; i < count; i += WIDEST) {  // in blocks, padded: every lanes' width divides 8
        const uint32_t n = count - i < WIDEST ? count - i : WIDEST;
        std::memcpy(in, x + i, n * sizeof(double));
        chosen->trig(in, s, c, WIDEST);
        std::memcpy(sine + i, s, n * sizeof(double));
        std::memcpy(cosine + i, c, n * sizeof(double));
    }
    return true;
}

const char* tree_levels_best_lanes() { return best_lanes()->name; }

const char* tree_levels_lanes() {
    if (lanes == nullptr) lanes = best_lanes();
    return lanes->name;
}

bool tree_levels_use_lanes(const char* name) {
    const TreeLevelLanes* chosen = lanes_named(name);
    if (chosen != nullptr) lanes = chosen;
    return chosen != nullptr;
}

bool tree_levels_build(double clock_step, bool right_first, float x1, float y1, float x2, float y2,
                       uint8_t depth) {
    if (depth > TREE_LEVELS_MAX_DEPTH) return false;
    if (lanes == nullptr) lanes = best_lanes();
    const uint32_t calls = (uint32_t{2} << depth) - 1;
    // Call n reads the clock after n repeated additions, exactly as the recursion advances it.
    if (order_depth != depth) {
        make_order(depth);
        order_depth = depth;
    }
    tree_level_clock[0] = sway_clock;
    fill_clock(tree_level_clock, calls, clock_step);
    tree_level_nodes[0] = {x1, y1, x2, y2};
    tree_level_index[0] = 0;
    for (uint32_t level = 0; level <= depth; level++) {
        const uint32_t count = uint32_t{1} << level;
        const uint32_t first = count - 1;
        const uint32_t children = 2 * count - 1;
        TreeBase* out = level < depth ? tree_level_nodes + children : nullptr;
        // A child's second sibling is called after the first one's whole subtree.
        const int32_t second_offset = static_cast<int32_t>((uint32_t{1} << (depth - level)) - 1);
        const TreeLevelLanes* use = count >= lanes->nodes_at_once ? lanes : &tree_levels_scalar_lanes;
        use->pass(right_first, tree_level_nodes + first, out, tree_level_index + first,
                  tree_level_index + children, count, second_offset, tree_level_clock);
    }
    return true;
}
