// The tree core against its reference tables, to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tree.h"

namespace {

// Checks the tree generator, its approximate sine and cosine, and its sway clock against recorded
// values and slower reference loops, mostly by comparing bit patterns rather than using a
// tolerance. The generator reports squares through a callback that appends them to a vector, which
// the tests then inspect in call order. The global sway_clock links the calls: a test sets it
// before a frame, the generator advances it, and a second frame run without a reset continues from
// there. The clock functions that jump ahead by many additions or frames are held to plain
// repeated addition, because rounding makes that sum differ from a multiplication.
uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// ---- fast_sin / fast_cos -----------------------------------------------------------------------

struct TrigRow {
    // The phase counts 2^32 steps per turn, wrapped to a signed 32-bit value. For x = 0.5 that is
    // 0.5 / (2 * pi) * 2^32, which rounds to 341782638.
    double x;
    int32_t phase;
    double sin;
    double cos;
};

constexpr double INF = std::numeric_limits<double>::infinity();

// Half a turn wraps to the most negative phase and a full turn to 0, while both infinities are
// expected at phase 0. Signed zeros matter here: the sine at phase 0 is -0.0, which a comparison
// by value could not tell from 0.0.
const TrigRow TRIG_TABLE[] = {
    {0.0, 0, -0.0, 1.0},
    {0.5, 341782638, 0.48010253906250006, 0.8779321518824473},
    {1.0, 683565276, 0.8418991499597596, 0.5409985349091941},
    {-1.0, -683565276, -0.8418991437833625, 0.5409985349091941},
    {1.5707963267948966, 1073741824, 1.0, 6.176397110908723e-09},
    {-1.5707963267948966, -1073741824, -0.9999999938236029, -0.0},
    {3.141592653589793, -2147483647 - 1, 6.176397110908723e-09, -0.9999999938236029},
    {6.283185307179586, 0, -0.0, 1.0},
    {100.0, -362949178, -0.5070537790261018, 0.8627029971732855},
    {3294198.0, -450011918, -0.6124872865041869, 0.7915347758827603},
    {10000000.0, -1222092242, -0.9766196934372471, -0.2157108543904005},
    {INF, 0, -0.0, 1.0},
    {-INF, 0, -0.0, 1.0},
};

TEST(FastTrig, ReferenceTableToTheBit) {
    for (const TrigRow& row : TRIG_TABLE) {
        SCOPED_TRACE(row.x);
        // The phase is compared on its own, so a failure shows whether the reduction of x or the
        // later evaluation differs.
        EXPECT_EQ(fast_trig_phase(row.x), row.phase);
        EXPECT_EQ(bits(fast_sin(row.x)), bits(row.sin)) << fast_sin(row.x);
        EXPECT_EQ(bits(fast_cos(row.x)), bits(row.cos)) << fast_cos(row.x);
    }
}

// The sine and cosine values the first generator calls of both programs depend on.
// The generator's packed sine and cosine, in every kind of lanes here, give the table's bits.
TEST(FastTrig, PackedLanesGiveTheTableToTheBit) {
    // The table has 13 inputs, which is not a multiple of 2, 4 or 8, so a kernel with that many
    // lanes also has a remainder to handle.
    std::vector<double> x;
    for (const TrigRow& row : TRIG_TABLE) x.push_back(row.x);
    int tried = 0;
    for (const char* lanes : {"scalar", "sse2", "avx2", "avx512", "neon"}) {
        std::vector<double> sine(x.size());
        std::vector<double> cosine(x.size());
        // A false return skips this kind of lanes without failing, so the same test runs on
        // different processors. The count of kinds tried keeps it from passing with nothing
        // compared.
        if (!tree_levels_trig(lanes, x.data(), sine.data(), cosine.data(), static_cast<uint32_t>(x.size())))
            continue;
        tried++;
        for (size_t i = 0; i < x.size(); i++) {
            EXPECT_EQ(bits(sine[i]), bits(TRIG_TABLE[i].sin)) << lanes << " sin " << x[i];
            EXPECT_EQ(bits(cosine[i]), bits(TRIG_TABLE[i].cos)) << lanes << " cos " << x[i];
        }
    }
    EXPECT_GE(tried, 2) << "the one-lane kernel and this processor's packed lanes at least";
}

TEST(FastTrig, GeneratorFirstCallValues) {
    EXPECT_EQ(bits(fast_cos(-162.4875)), bits(0.6414309395298112));
    EXPECT_EQ(bits(fast_sin(133.42580908203124)), bits(0.9957963873610953));
    EXPECT_EQ(bits(fast_cos(1.375)), bits(0.19490000931894796));
    EXPECT_EQ(bits(fast_sin(2.3843857421875)), bits(0.6875414559774085));
}

TEST(FastTrig, AccuracyAndRangeOverTheExactRange) {
    double worst = 0.0;
    // The step of 0.7321 gives about nine million samples spread over many different phases of the
    // turn.
    for (double x = -3294198.0; x <= 3294198.0; x += 0.7321) {
        const double s = fast_sin(x);
        const double c = fast_cos(x);
        // The bounds are not symmetric: the table reaches 1.0 at a quarter turn but only
        // -0.9999999938236029 at the opposite one. These are ASSERTs so that a broken function
        // stops at the first bad sample instead of reporting millions.
        ASSERT_LE(s, 1.0);
        ASSERT_GE(s, -0.9999999938236029);
        ASSERT_GE(c, -0.9999999938236029);
        worst = std::fmax(worst, std::fmax(std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))));
    }
    EXPECT_LT(worst, 7e-4);
    EXPECT_GT(worst, 6.9e-4);  // the polynomial's known overshoot is there, not a better function
}

// ---- generator ---------------------------------------------------------------------------------

struct Square {
    // Corners in the order the generator passes them: the two ends of the base, then P3 above the
    // second end and P4 above the first.
    Point p[4];
    uint8_t depth;
};

// Passed to generate_tree as a template argument; the vector pointer is the context given as its
// first call argument. Appending keeps the call order, which the tests on squares[1] and
// squares[2] rely on.
void record_square(std::vector<Square>* squares, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    squares->push_back({{p1, p2, p3, p4}, depth});
}

// The variant is a template argument by reference, so it must be an object with static storage,
// such as a namespace-scope constant. The clock is not reset here: the caller sets sway_clock
// first, or leaves it to continue from the previous frame.
template <const TreeVariant& variant>
std::vector<Square> frame() {
    std::vector<Square> squares;
    // A tree of depth d has 2^(d+1) - 1 squares, so this leaves room for one more than needed:
    // 131072 for 131071 at depth 16. The vector then does not reallocate during the frame.
    squares.reserve(size_t{1} << (variant.depth + 1));
    generate_tree<variant, record_square>(&squares, variant.base_start.x, variant.base_start.y,
                                          variant.base_end.x, variant.base_end.y, variant.depth);
    return squares;
}

void expect_point(Point actual, double x, double y) {
    EXPECT_EQ(bits(actual.x), bits(static_cast<float>(x))) << actual.x << " vs " << x;
    EXPECT_EQ(bits(actual.y), bits(static_cast<float>(y))) << actual.y << " vs " << y;
    // Without this check the cast to float above would hide a reference value that is slightly
    // off, because it would round to the same float.
    EXPECT_EQ(static_cast<double>(actual.x), x);  // the reference values are exact floats
    EXPECT_EQ(static_cast<double>(actual.y), y);
}

TEST(Generator, FirstFrameOfTheOpenGLVariant) {
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    const std::vector<Square> squares = frame<OPENGL_TREE_VARIANT>();
    ASSERT_EQ(squares.size(), 131071u);
    const Square& root = squares[0];
    expect_point(root.p[0], 540, 700);
    expect_point(root.p[1], 660, 700);
    expect_point(root.p[2], 660, 580);
    expect_point(root.p[3], 540, 580);
    EXPECT_EQ(root.depth, 16);
    // Right leg first: the second call stands on the first apex, from M to P3.
    EXPECT_EQ(bits(squares[1].p[0].x), 0x441579E3u);
    EXPECT_EQ(bits(squares[1].p[0].y), 0x4407C1DDu);
    expect_point(squares[1].p[0], 597.9044799804688, 543.0291137695312);
    expect_point(squares[1].p[1], 660, 580);
    EXPECT_EQ(squares[1].depth, 15);
    // Calls run depth first, so the third square is a child of the second, one level further down,
    // and not the root's other leg.
    expect_point(squares[2].p[0], 679.8111572265625, 473.1840515136719);
    expect_point(squares[2].p[1], 696.9708862304688, 517.9044799804688);
    EXPECT_EQ(squares[2].depth, 14);
    EXPECT_EQ(bits(sway_clock), 0xC0EFFE3C92A3B717ull) << sway_clock;

    // No reset of the clock, so this frame starts where the first ended, and the first apex moves
    // from x = 597.904 to 597.434.
    const std::vector<Square> second = frame<OPENGL_TREE_VARIANT>();
    expect_point(second[1].p[0], 597.43359375, 542.9966430664062);
}

TEST(Generator, FirstFrameOfTheGdiVariant) {
    sway_clock = GDI_TREE_VARIANT.clock_start;
    const std::vector<Square> squares = frame<GDI_TREE_VARIANT>();
    ASSERT_EQ(squares.size(), 4095u);
    expect_point(squares[0].p[0], 550, 700);
    expect_point(squares[0].p[1], 650, 700);
    expect_point(squares[0].p[2], 650, 600);
    expect_point(squares[0].p[3], 550, 600);
    EXPECT_EQ(squares[0].depth, 11);
    // Left leg first: from P4 to the first apex.
    expect_point(squares[1].p[0], 550, 600);
    EXPECT_EQ(bits(squares[1].p[1].x), 0x44140C59u);
    EXPECT_EQ(bits(squares[1].p[1].y), 0x440D7D4Fu);
    expect_point(squares[1].p[1], 592.1929321289062, 565.9579467773438);
    EXPECT_EQ(squares[1].depth, 10);
    // Again a child of squares[1]. With the left leg first, its base starts at that square's P4,
    // and p[1] is the new apex.
    expect_point(squares[2].p[1], 519.4790649414062, 533.09423828125);
    EXPECT_EQ(bits(sway_clock), 0x40247999999999D5ull) << sway_clock;

    const std::vector<Square> second = frame<GDI_TREE_VARIANT>();
    expect_point(second[1].p[1], 591.8958129882812, 566.132568359375);
}

TEST(Generator, SquaresPerLevelArePowersOfTwo) {
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    const std::vector<Square> squares = frame<OPENGL_TREE_VARIANT>();
    std::vector<uint32_t> per_depth(17, 0);
    for (const Square& square : squares) per_depth[square.depth]++;
    // Depth counts down from the root: one square at 16, two at 15, and so on to 65536 at 0, which
    // add up to 131071.
    for (int d = 0; d <= 16; d++) EXPECT_EQ(per_depth[d], 1u << (16 - d)) << "depth " << d;
}

// The count is 2^(depth+1) - 1 and saturates. Depth 31 gives 4294967295, exactly UINT32_MAX; depth
// 32 would need 33 bits, so it and larger depths stay at that maximum.
TEST(Generator, CallsPerFrameAtEveryDepth) {
    struct Row {
        uint8_t depth;
        uint32_t calls;
    };
    const Row rows[] = {
        {0, 1},           {11, 4095},       {16, 131071},     {30, 2147483647u}, {31, 4294967295u},
        {32, UINT32_MAX}, {63, UINT32_MAX}, {255, UINT32_MAX}};
    for (const Row& row : rows) {
        TreeVariant variant = OPENGL_TREE_VARIANT;
        variant.depth = row.depth;  // a run-time depth: the shift must be bounded (UBSan checks it)
        // Reading through a volatile keeps the compiler from folding the call, so the shift really
        // runs with this depth.
        volatile uint8_t depth = row.depth;
        variant.depth = depth;
        EXPECT_EQ(tree_calls_per_frame(variant), row.calls) << int(row.depth);
    }
    // The same function must also work in a constant expression, where an out-of-range shift would
    // not compile.
    static_assert(tree_calls_per_frame(OPENGL_TREE_VARIANT) == 131071 &&
                  tree_calls_per_frame(GDI_TREE_VARIANT) == 4095);
}

TEST(Generator, DepthZeroEmitsOneSquareAndAdvancesTheClockOnce) {
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    std::vector<Square> squares;
    generate_tree<OPENGL_TREE_VARIANT, record_square>(&squares, 540.0f, 700.0f, 660.0f, 700.0f, 0);
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_EQ(squares[0].depth, 0);
    EXPECT_EQ(bits(sway_clock), 0xC0EFFFDFFF2E48E9ull) << sway_clock;  // -65534.9999
}

// The square lies on a fixed side of the directed base. Reversing the 120-wide base puts the far
// corners at y = 700 + 120 = 820 instead of 580.
TEST(Generator, RightToLeftBasePutsTheSquareBelow) {
    sway_clock = 0.0;
    std::vector<Square> squares;
    generate_tree<OPENGL_TREE_VARIANT, record_square>(&squares, 660.0f, 700.0f, 540.0f, 700.0f, 0);
    ASSERT_EQ(squares.size(), 1u);
    expect_point(squares[0].p[2], 540, 820);
    expect_point(squares[0].p[3], 660, 820);
}

// Recursion stops by depth, not by size: depth 3 still gives 2^4 - 1 = 15 calls, with the checked
// corner at the single base point, and the clock advances for each one.
TEST(Generator, ZeroLengthBaseKeepsRecursing) {
    sway_clock = 0.0;
    std::vector<Square> squares;
    generate_tree<GDI_TREE_VARIANT, record_square>(&squares, 600.0f, 700.0f, 600.0f, 700.0f, 3);
    ASSERT_EQ(squares.size(), 15u);
    for (const Square& square : squares) expect_point(square.p[2], 600, 700);
    double expected = 0.0;
    // Added one at a time, since 15 * clock_step may round to different bits.
    for (int i = 0; i < 15; i++) expected = expected + GDI_TREE_VARIANT.clock_step;
    EXPECT_EQ(bits(sway_clock), bits(expected));
}

// Past the exact phase range (after about 10^8 frames) the sway is no longer a sine, but the
// divisors stay positive: every square is still drawn and every apex is finite.
TEST(Generator, FarRunClockStillDraws) {
    for (double start : {-1.3e9, 1.3e9, -4.0e12, 9.0e15}) {
        SCOPED_TRACE(start);
        sway_clock = start;
        const std::vector<Square> squares = frame<OPENGL_TREE_VARIANT>();
        ASSERT_EQ(squares.size(), 131071u);
        for (const Square& square : squares) {
            for (const Point& p : square.p) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        sway_clock = start;
        EXPECT_EQ(frame<GDI_TREE_VARIANT>().size(), 4095u);
    }
}

// ---- the clock after many additions --------------------------------------------------------------

double added_one_by_one(double clock, double step, uint64_t additions) {
    for (uint64_t i = 0; i < additions; i++) clock = clock + step;
    return clock;
}

// Against the loop after every count up to `most`: ties (exact binary fractions of the spacing,
// from odd and even clocks), binade edges both ways, the top binade, zero, subnormals, inf, NaN.
void expect_loop_up_to(double start, double step, uint64_t most) {
    double clock = start;
    for (uint64_t n = 0; n <= most; n++) {
        const double fast = sway_clock_after_additions(start, step, n);
        if (bits(fast) != bits(clock)) {
            ADD_FAILURE() << std::hexfloat << "from " << start << " by " << step << ", " << n
                          << " additions: " << fast << ", the loop " << clock;
            return;
        }
        clock = clock + step;
    }
}

TEST(SwayClock, AfterAdditionsIsTheLoopBitForBit) {
    constexpr double MAX = std::numeric_limits<double>::max();
    constexpr double NAN_ = std::numeric_limits<double>::quiet_NaN();
    // At 0x1p52 + 1 the spacing is 1, so adding 0.5 is a tie and rounds to the even 0x1p52 + 2,
    // where further halves change nothing. At MAX, 0x1p970 is half a spacing and the sum becomes
    // infinity.
    const double starts[] = {0.0,        -0.0,        1.0,       -1.0,      0x1p52 + 1,    0x1p52,
                             0x1p53 - 3, -0x1p52 - 1, 0x1p-1022, 0x1p-1021, -0x1p-1021,    0x1p-1074,
                             0x5p-1074,  -0x1p-1060,  MAX,       -MAX,      INF,           -INF,
                             NAN_,       -65535.0,    -0.0001,   0.25,      1.0 - 0x1p-53, -0x1.fffffp-1022};
    const double steps[] = {0.5,       1.5,       -0.5,       2.5,        0.0001,  0.0025,   -0.0001,
                            0x1p-1074, 0x3p-1074, -0x1p-1074, 0x1p970,    0x1p971, -0x1p970, INF,
                            -INF,      NAN_,      0.0,        -0.0,       1.0,     0.75,     0.1,
                            -0.1,      0x1p-1022, 0x3p-1023,  0x1.8p-1021};
    for (double start : starts) {
        for (double step : steps) expect_loop_up_to(start, step, 3000);
    }
    // Seeded ties and edges: (k + 1/2) spacings of a random clock's binade, and clocks a few
    // steps short of a power of two.
    std::mt19937_64 random(20);
    for (int i = 0; i < 300; i++) {
        const int exponent = static_cast<int>(random() % 200) - 100;
        // The distance between neighbouring doubles from 2^exponent up to the next power of two.
        const double spacing = std::ldexp(1.0, exponent - 52);
        // The shift keeps 52 random bits, exactly the fraction of a double, so start is an exact
        // value in that binade with an even or odd last bit.
        double start = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent);
        double step = (static_cast<double>(random() % 40) + 0.5) * spacing;
        if (random() & 1) step = -step;
        if (random() & 1) start = -start;
        expect_loop_up_to(start, step, 2000);
        // Starts up to 99 steps before the power of two, so the loop crosses it well within 2000
        // additions. Below the power the spacing is halved, and a step of k + 1/2 spacings becomes
        // 2k + 1 whole ones: additions are exact on one side and tie on the other.
        expect_loop_up_to(std::ldexp(1.0, exponent) - static_cast<double>(random() % 100) * step, step, 2000);
    }
}

// Every frame count up to a few thousand from both variants' start, by the loop of frames.
TEST(SwayClock, AfterFramesIsTheLoopForBothVariants) {
    for (const TreeVariant* variant : {&OPENGL_TREE_VARIANT, &GDI_TREE_VARIANT}) {
        // A deep frame costs 131071 additions against 4095, so it gets fewer frames: about 262
        // million additions in total against about 20 million.
        const uint32_t most = variant == &OPENGL_TREE_VARIANT ? 2000 : 5000;
        double clock = variant->clock_start;
        for (uint32_t frames = 0; frames <= most; frames++) {
            ASSERT_EQ(bits(sway_clock_after_frames(*variant, variant->clock_start, frames)), bits(clock))
                << frames << " frames of depth " << int(variant->depth);
            // Carried on from frame to frame, while the function under test jumps from clock_start
            // each time.
            clock = added_one_by_one(clock, variant->clock_step, tree_calls_per_frame(*variant));
        }
    }
}

// The clock each variant starts frame 100,000 and frame 1,000,000 with (and ends it with),
// computed once by the loop of additions.
TEST(SwayClock, FarFramesOfBothVariants) {
    struct Row {
        const TreeVariant* variant;
        uint32_t frames;
        // The bit pattern of the expected double. It is stored because a million deep frames would
        // take about 1.3 * 10^11 additions to recompute.
        uint64_t clock;
    };
    const Row rows[] = {
        {&OPENGL_TREE_VARIANT, 99999, 0x4132ffe9c1bd83f6},
        {&OPENGL_TREE_VARIANT, 100000, 0x4132fff6dd28f63d},
        {&OPENGL_TREE_VARIANT, 999999, 0x4168dfefb6735b1d},
        {&OPENGL_TREE_VARIANT, 1000000, 0x4168dff159e08966},
        {&GDI_TREE_VARIANT, 99999, 0x412f3df780ea2e30},
        {&GDI_TREE_VARIANT, 100000, 0x412f3e0bfa83c01c},
        {&GDI_TREE_VARIANT, 999999, 0x416386c63f726069},
        {&GDI_TREE_VARIANT, 1000000, 0x416386c7870bf588},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bits(sway_clock_after_frames(*row.variant, row.variant->clock_start, row.frames)),
                  row.clock)
            << row.frames << " frames of depth " << int(row.variant->depth);
    }
}

// ---- the clock table's runs ---------------------------------------------------------------------

// Steps that tie with the clock's spacing: the increment then depends on the clock's last bit, and
// a run of equal increments would be wrong from an odd clock on.
constexpr TreeVariant TIE_HALF = {0x1p52 + 1, 0.5, {550.0f, 700.0f}, {650.0f, 700.0f}, 10, left_first};
constexpr TreeVariant TIE_THREE_HALVES = {0x1p52 + 1,       1.5, {550.0f, 700.0f},
                                          {650.0f, 700.0f}, 10,  right_first};
// The same on the negative side: the first increment is -3, the following ones -2.
constexpr TreeVariant TIE_NEGATIVE = {-0x1p52 - 3, -2.5, {550.0f, 700.0f}, {650.0f, 700.0f}, 10, left_first};
// The spacing just above 0x1p-1021 is 0x1p-1073, so the smallest subnormal is exactly half of it
// and ties.
constexpr TreeVariant TIE_SUBNORMAL = {0x1.0000000000001p-1021, 0x1p-1074, {550.0f, 700.0f},
                                       {650.0f, 700.0f},        10,        left_first};

struct ClockedSquare {
    Square square;
    double clock;
};

void record_clocked(std::vector<ClockedSquare>* squares, Point p1, Point p2, Point p3, Point p4,
                    uint8_t depth) {
    // Reads the global clock during the call, so a wrong value in mid-frame is seen even if the
    // frame ends on the right one.
    squares->push_back({{{p1, p2, p3, p4}, depth}, sway_clock});
}

bool same_square(const Square& a, const Square& b) {
    for (int i = 0; i < 4; i++) {
        // Compared as bits, so 0.0 and -0.0 count as different.
        if (bits(a.p[i].x) != bits(b.p[i].x) || bits(a.p[i].y) != bits(b.p[i].y)) return false;
    }
    return a.depth == b.depth;
}

template <const TreeVariant& variant>
void expect_frames_as_the_recursion() {
    // Both generators use the one global clock, so each keeps its own copy here, loaded before its
    // frame and saved after it. Sharing one would start the reference a frame late.
    double fast_clock = variant.clock_start;
    double reference_clock = variant.clock_start;
    for (int frame = 1; frame <= 3; frame++) {
        std::vector<ClockedSquare> fast;
        std::vector<ClockedSquare> reference;
        sway_clock = fast_clock;
        generate_tree<variant, record_clocked>(&fast, variant.base_start.x, variant.base_start.y,
                                               variant.base_end.x, variant.base_end.y, variant.depth);
        fast_clock = sway_clock;
        sway_clock = reference_clock;
        generate_tree_reference<variant, record_clocked>(&reference, variant.base_start.x,
                                                         variant.base_start.y, variant.base_end.x,
                                                         variant.base_end.y, variant.depth);
        reference_clock = sway_clock;
        // The sizes must agree before the loop indexes both vectors with the same n.
        ASSERT_EQ(fast.size(), reference.size());
        for (size_t n = 0; n < fast.size(); n++) {
            ASSERT_EQ(bits(fast[n].clock), bits(reference[n].clock)) << "frame " << frame << ", call " << n;
            ASSERT_TRUE(same_square(fast[n].square, reference[n].square))
                << "frame " << frame << ", call " << n;
        }
        ASSERT_EQ(bits(fast_clock), bits(reference_clock)) << "frame " << frame;
    }
}

// A failed ASSERT returns only from the helper, so the remaining variants still run. Among them
// they cover both leg orders and both directions of the clock.
TEST(Generator, TyingStepsGiveTheRecursionsClock) {
    expect_frames_as_the_recursion<TIE_HALF>();
    expect_frames_as_the_recursion<TIE_THREE_HALVES>();
    expect_frames_as_the_recursion<TIE_NEGATIVE>();
    expect_frames_as_the_recursion<TIE_SUBNORMAL>();
}

}  // namespace
