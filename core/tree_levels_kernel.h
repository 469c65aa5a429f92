// tree_levels_kernel.h - one level of the tree in packed lanes, written once for every lane kind.
// Each lanes' translation unit defines its Lanes type (the packed primitives below, N lanes
// wide) and includes this inside its own anonymous namespace, so that no inline code compiled
// for one instruction set is ever shared with another's (which is also why a translation unit
// built for a wider instruction set calls no inline function of a shared header, fast_trig.h's
// among them: the linker could keep its copy for every caller).
//
// The operations and their order are the generator's own (tree.h, generate_tree_reference), one
// packed IEEE operation for each scalar one: the same bits in every lane. The fast sine and cosine
// are fast_trig.h's steps on packed 32-bit values (on x86 each in the low half of a 64-bit lane,
// whose high half is never read). One group's chain of dependent divisions and multiplies is
// long, so GROUPS packed groups go through each stage together and keep the processor's units busy.

template <class L, int GROUPS>
struct LevelKernel {
    using F = typename L::F;
    using D = typename L::D;
    using I = typename L::I;

    // fast_trig_poly on GROUPS packed phases.
    static void poly(const I* p, D* out) {
        I t[GROUPS], u[GROUPS], a[GROUPS], b[GROUPS], v[GROUPS];
        for (int g = 0; g < GROUPS; g++)
            t[g] = L::template sar32<2>(L::sub32(L::template shl32<1>(p[g]), L::set32(INT32_MIN)));
        for (int g = 0; g < GROUPS; g++) u[g] = L::mul_high(t[g], t[g]);
        for (int g = 0; g < GROUPS; g++) a[g] = L::sub32(L::template shl32<1>(u[g]), L::set32(0x70000000));
        for (int g = 0; g < GROUPS; g++)
            b[g] = L::sub32(L::add32(L::template shl32<3>(u[g]), u[g]), L::set32(0x24000000));
        for (int g = 0; g < GROUPS; g++) v[g] = L::mul_high(a[g], u[g]);
        for (int g = 0; g < GROUPS; g++) b[g] = L::xor32(b[g], L::template sar32<31>(p[g]));
        for (int g = 0; g < GROUPS; g++)
            a[g] = L::add32(L::add32(L::template shl32<3>(v[g]), v[g]), L::set32(0x44A00000));  // w
        for (int g = 0; g < GROUPS; g++) t[g] = L::mul_high(a[g], b[g]);                        // r
        for (int g = 0; g < GROUPS; g++) out[g] = L::mul(L::to_double(t[g]), L::set(FAST_TRIG_OUTPUT_FACTOR));
    }
    static void phase(const D* x, I* p) {
        for (int g = 0; g < GROUPS; g++) {
            p[g] = L::bits(
                L::add(L::mul(x[g], L::set(FAST_TRIG_PHASE_FACTOR)), L::set(FAST_TRIG_ROUNDING_BIAS)));
        }
    }

    // fast_sin and fast_cos of count values (a multiple of L::N), for the tests.
    static void trig(const double* x, double* sine, double* cosine, uint32_t count) {
        for (uint32_t i = 0; i < count; i += L::N) {
            D value[1] = {L::load(x + i)};
            I p[1];
            D result[1];
            LevelKernel<L, 1>::phase(value, p);
            LevelKernel<L, 1>::poly(p, result);
            L::store(sine + i, result[0]);
            p[0] = L::add32(p[0], L::set32(0x40000000));
            LevelKernel<L, 1>::poly(p, result);
            L::store(cosine + i, result[0]);
        }
    }

    // Nodes [begin, end) of a level (end - begin a multiple of GROUPS * L::N); out, when not
    // null, receives each node's children at 2j (first) and 2j + 1, and out_index their calls.
    // GROUPS packed groups go through each stage before the next stage starts: every stage is a
    // short loop of independent iterations, which the processor overlaps.
    template <bool right_first>
    static void nodes(const TreeBase* in, TreeBase* out, const int32_t* index, int32_t* out_index,
                      uint32_t begin, uint32_t end, int32_t second_offset, const double* clock) {
        constexpr uint32_t STEP = GROUPS * L::N;
        F dx[GROUPS], dy[GROUPS], x3[GROUPS], y3[GROUPS], x4[GROUPS], y4[GROUPS], xm[GROUPS], ym[GROUPS];
        D t[GROUPS], arg[GROUPS], c[GROUPS];
        I p[GROUPS];
        for (uint32_t j = begin; j < end; j += STEP) {
            for (int g = 0; g < GROUPS; g++) {
                F x1, y1, x2, y2;
                L::load_bases(in + j + g * L::N, x1, y1, x2, y2);
                dx[g] = L::sub_f(x2, x1);
                dy[g] = L::sub_f(y1, y2);
                x3[g] = L::sub_f(x2, dy[g]);
                y3[g] = L::sub_f(y2, dx[g]);
                x4[g] = L::sub_f(x1, dy[g]);
                y4[g] = L::sub_f(y1, dx[g]);
                t[g] = L::gather(clock, index + j + g * L::N);
                // c = fast_cos((x4 + T) / 400)
                arg[g] = L::div(L::add(L::widen(x4[g]), t[g]), L::set(400.0));
            }
            phase(arg, p);
            for (int g = 0; g < GROUPS; g++) p[g] = L::add32(p[g], L::set32(0x40000000));
            poly(p, c);
            for (int g = 0; g < GROUPS; g++) {
                // xm = x4 + (dx - dy) / (2.5 - c / 1.5), narrowed
                const D divisor = L::sub(L::set(2.5), L::div(c[g], L::set(1.5)));
                xm[g] = L::narrow(L::add(L::widen(x4[g]), L::div(L::widen(L::sub_f(dx[g], dy[g])), divisor)));
                // s = fast_sin((y4 + xm - T) / 500)
                arg[g] = L::div(L::sub(L::widen(L::add_f(y4[g], xm[g])), t[g]), L::set(500.0));
            }
            phase(arg, p);
            poly(p, c);
            for (int g = 0; g < GROUPS; g++) {
                // ym = y4 - (dy + dx) / (s + 2.25), narrowed
                ym[g] = L::narrow(L::sub(
                    L::widen(y4[g]), L::div(L::widen(L::add_f(dy[g], dx[g])), L::add(c[g], L::set(2.25)))));
            }
            if (out == nullptr) continue;
            for (int g = 0; g < GROUPS; g++) {
                TreeBase* children = out + 2 * (j + g * L::N);
                if constexpr (right_first) {
                    L::store_children(children, xm[g], ym[g], x3[g], y3[g], x4[g], y4[g], xm[g], ym[g]);
                } else {
                    L::store_children(children, x4[g], y4[g], xm[g], ym[g], xm[g], ym[g], x3[g], y3[g]);
                }
            }
            for (int g = 0; g < GROUPS; g++) {
                L::store_indices(out_index + 2 * (j + g * L::N), index + j + g * L::N, second_offset);
            }
        }
    }
};

// A whole level; count is a multiple of GROUPS * L::N (narrower levels take other lanes).
template <class L, int GROUPS>
void level_pass(bool right_first, const TreeBase* in, TreeBase* out, const int32_t* index, int32_t* out_index,
                uint32_t count, int32_t second_offset, const double* clock) {
    if (right_first) {
        LevelKernel<L, GROUPS>::template nodes<true>(in, out, index, out_index, 0, count, second_offset,
                                                     clock);
    } else {
        LevelKernel<L, GROUPS>::template nodes<false>(in, out, index, out_index, 0, count, second_offset,
                                                      clock);
    }
}

// What a lanes' translation unit exports (tree_levels_lanes.h): its kernel, GROUPS groups of N
// lanes a step, and its packed sine and cosine.
template <class L, int GROUPS>
constexpr TreeLevelLanes lanes_of(const char* name) {
    return {name, L::N * GROUPS, level_pass<L, GROUPS>, LevelKernel<L, 1>::trig};
}
