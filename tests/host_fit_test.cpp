// The picture's place in a window of another size: centred, 1:1 where it fits, scaled down with its
// aspect kept where it does not, never up; the nearest-sample maps of a scaled copy.
#include <gtest/gtest.h>

#include <vector>

#include "host_fit.h"

namespace {

struct FitCase {
    int window_width, window_height;
    FitRect want;
};

// The sizes managers and kiosks gave the 1200 x 700 picture (issue tables): tiled alone, beside
// another window, after a split, a full-screen output, and a window of its own size.
const FitCase FIT_CASES[] = {
    {1200, 700, {0, 0, 1200, 700}},
    {1916, 1060, {358, 180, 1200, 700}},  // larger: 1:1, centred
    {1920, 1080, {360, 190, 1200, 700}},
    {1201, 701, {0, 0, 1200, 700}},    // an odd pixel more goes to the right and bottom
    {956, 1060, {0, 251, 956, 558}},   // narrower: the width fills, 700 * 956 / 1200 = 557.67
    {754, 1046, {0, 303, 754, 440}},   // 439.83
    {1920, 600, {445, 0, 1029, 600}},  // lower: the height fills, 1200 * 600 / 700 = 1028.57
    {1200, 699, {1, 0, 1198, 699}},    // a row short: 1198.29 wide
    {1, 1, {0, 0, 1, 1}},
    {0, 700, {0, 0, 0, 0}},
};

TEST(HostFit, PlacesThePictureCentredAtOneToOneOrScaledDown) {
    for (const FitCase& c : FIT_CASES) {
        const FitRect got = host_fit_picture(c.window_width, c.window_height, 1200, 700);
        SCOPED_TRACE(testing::Message() << c.window_width << " x " << c.window_height);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        // Whatever the size: inside the window, the aspect kept to the pixel, centred to the pixel.
        if (got.width == 0) continue;
        EXPECT_LE(got.x + got.width, c.window_width);
        EXPECT_LE(got.y + got.height, c.window_height);
        EXPECT_LE(got.width, 1200);
        EXPECT_NEAR(static_cast<double>(got.width) / got.height, 1200.0 / 700.0,
                    1200.0 / 700.0 * (1.0 / got.height + 1.0 / got.width) + 1e-9);
        EXPECT_LE(c.window_width - got.width - 2 * got.x, 1);
        EXPECT_LE(c.window_height - got.height - 2 * got.y, 1);
    }
}

TEST(HostFit, FullScreenScalesUpAsWellWithItsAspect) {
    // 1080 / 700 of 1200 = 1851.43: the height fills, centred across.
    const FitRect up = host_fill_picture(1920, 1080, 1200, 700);
    EXPECT_EQ(up.x, 34);
    EXPECT_EQ(up.y, 0);
    EXPECT_EQ(up.width, 1851);
    EXPECT_EQ(up.height, 1080);
    const FitRect wide = host_fill_picture(2400, 1500, 1200, 700);  // the width fills: 1400
    EXPECT_EQ(wide.x, 0);
    EXPECT_EQ(wide.y, 50);
    EXPECT_EQ(wide.width, 2400);
    EXPECT_EQ(wide.height, 1400);
    const FitRect down = host_fill_picture(956, 1060, 1200, 700);  // smaller: as host_fit_picture
    EXPECT_EQ(down.width, 956);
    EXPECT_EQ(down.height, 558);
    const FitRect own = host_fill_picture(1200, 700, 1200, 700);
    EXPECT_EQ(own.width, 1200);
    EXPECT_EQ(own.x, 0);
    const FitRect doubled = host_fill_in_drawable(1920, 1080, 3840, 2160, 1200, 700);
    EXPECT_EQ(doubled.x, 68);
    EXPECT_EQ(doubled.width, 3702);
    EXPECT_EQ(doubled.height, 2160);
}

TEST(HostFit, DrawableOfAnotherResolutionScalesTheWindowsPlace) {
    // Scale 1: the window's own place.
    const FitRect same = host_fit_in_drawable(956, 1060, 956, 1060, 1200, 700);
    EXPECT_EQ(same.y, 251);
    EXPECT_EQ(same.height, 558);
    // Scale 2: a 1200 x 700 window fills its 2400 x 1400 drawable; tiled, each edge doubles.
    const FitRect doubled = host_fit_in_drawable(1200, 700, 2400, 1400, 1200, 700);
    EXPECT_EQ(doubled.x, 0);
    EXPECT_EQ(doubled.y, 0);
    EXPECT_EQ(doubled.width, 2400);
    EXPECT_EQ(doubled.height, 1400);
    const FitRect tiled = host_fit_in_drawable(1916, 1060, 3832, 2120, 1200, 700);
    EXPECT_EQ(tiled.x, 716);
    EXPECT_EQ(tiled.y, 360);
    EXPECT_EQ(tiled.width, 2400);
    EXPECT_EQ(tiled.height, 1400);
}

TEST(HostFit, SourceIndicesSampleEachPixelsCentre) {
    std::vector<int> same(1200);
    host_fit_source_indices(1200, 1200, same.data());
    for (int i = 0; i < 1200; i++) ASSERT_EQ(same[i], i);
    // Halved: every other source column, from the second of each pair (centre 2i + 1).
    std::vector<int> half(600);
    host_fit_source_indices(600, 1200, half.data());
    for (int i = 0; i < 600; i++) ASSERT_EQ(half[i], 2 * i + 1);
    // 956 of 1200: rising, first and last inside, no source gap wider than two columns.
    std::vector<int> tiled(956);
    host_fit_source_indices(956, 1200, tiled.data());
    EXPECT_EQ(tiled.front(), 0);
    EXPECT_EQ(tiled.back(), 1199);
    for (int i = 1; i < 956; i++) {
        ASSERT_GT(tiled[i], tiled[i - 1]);
        ASSERT_LE(tiled[i] - tiled[i - 1], 2);
    }
}

}  // namespace
