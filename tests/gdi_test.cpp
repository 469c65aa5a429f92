// Our GDI layer: the pixel rule of FillPath, BitBlt, the path bracket and the handle checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winapi.h"

namespace {

// Pixels read back hold red in the high byte (0xRRGGBB), while a COLORREF holds it in the low one,
// so expected values are written the other way round from RGB(). White is the same in both orders.
constexpr uint32_t WHITE = 0xFFFFFF;

// The two old handles are what the DC held when it was created. They must go back before the
// bitmap and the DC can be deleted, so keep a canvas whole until free_canvas.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old_bitmap;
    HGDIOBJ old_brush;
};

// Selecting DC_BRUSH makes FillPath paint in whatever SetDCBrushColor last set, which fill()
// relies on.
Canvas make_canvas(int width, int height) {
    Canvas canvas;
    canvas.dc = CreateCompatibleDC(nullptr);
    canvas.bitmap = CreateCompatibleBitmap(canvas.dc, width, height);
    canvas.old_bitmap = SelectObject(canvas.dc, canvas.bitmap);
    canvas.old_brush = SelectObject(canvas.dc, GetStockObject(DC_BRUSH));
    // The tests read any colour but white as drawn, so each canvas starts white. WHITENESS needs
    // no source; the DC passed as one here could as well be null.
    BitBlt(canvas.dc, 0, 0, width, height, canvas.dc, 0, 0, WHITENESS);
    return canvas;
}

// The old bitmap goes back first because DeleteObject refuses a selected one. The brush is a stock
// object and is only deselected. The handles are dead afterwards.
void free_canvas(Canvas& canvas) {
    SelectObject(canvas.dc, canvas.old_bitmap);
    SelectObject(canvas.dc, canvas.old_brush);
    EXPECT_TRUE(DeleteObject(canvas.bitmap));
    EXPECT_TRUE(DeleteDC(canvas.dc));
}

// Draws one figure from at least one point. FillPath joins the last point to the first, so callers
// need not repeat it. A failed ASSERT leaves only this helper, and the calling test carries on.
void fill(HDC dc, const std::vector<POINT>& points, COLORREF colour) {
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(MoveToEx(dc, points[0].x, points[0].y, nullptr));
    for (size_t i = 1; i < points.size(); i++) ASSERT_TRUE(LineTo(dc, points[i].x, points[i].y));
    ASSERT_TRUE(EndPath(dc));
    SetDCBrushColor(dc, colour);
    ASSERT_TRUE(FillPath(dc));
}

// The canvas as text, one character a pixel: '.' white, '#' anything else.
std::string picture(HDC dc) {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = gdi_bitmap_pixels(dc, &width, &height);
    std::string text;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) text += pixels[y * width + x] == WHITE ? '.' : '#';
        // Each row takes width + 1 characters, so pixel (x, y) is at y * (width + 1) + x; other
        // tests index the text that way.
        text += '\n';
    }
    return text;
}

TEST(GdiFill, SmallFiguresPixelForPixel) {
    struct Case {
        const char* name;
        // The corners at 2,000,000,000 fit in 32 bits, but a side between them is 4,000,000,000
        // long and does not, so that case also covers the width of the edge arithmetic.
        std::vector<POINT> points;
        const char* expected;
    };
    // Diamond: at row 1 its edges cross at x = 2 and x = 4, filling 2 and 3; at row 0 both cross
    // at x = 3 and cancel. Bow tie: row 1 has crossings at 0, 1.5, 4.5 and 6, so 0, 1 and 5 are
    // filled.
    const Case cases[] = {
        {"axis square: left and top edges in, right and bottom out",
         {{1, 1}, {4, 1}, {4, 3}, {1, 3}},
         "......\n.###..\n.###..\n......\n......\n"},
        {"the same square the other way round",
         {{1, 3}, {4, 3}, {4, 1}, {1, 1}},
         "......\n.###..\n.###..\n......\n......\n"},
        {"diamond: the top apex and right-hand edge points stay out",
         {{3, 0}, {5, 2}, {3, 4}, {1, 2}},
         "......\n..##..\n.####.\n..##..\n......\n"},
        {"bow tie crossing itself",
         {{0, 0}, {6, 4}, {6, 0}, {0, 4}},
         "......\n##...#\n######\n##...#\n......\n"},
        {"a figure doubled over itself cancels by even-odd",
         {{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 1}, {4, 1}, {4, 3}, {1, 3}},
         "......\n......\n......\n......\n......\n"},
        {"degenerate: a line has no inside", {{1, 1}, {5, 3}}, "......\n......\n......\n......\n......\n"},
        {"far outside on every side is clipped",
         {{-2000000000, -2000000000},
          {2000000000, -2000000000},
          {2000000000, 2000000000},
          {-2000000000, 2000000000}},
         "######\n######\n######\n######\n######\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh canvas for each case, so that nothing drawn by one can show in the next.
        Canvas canvas = make_canvas(6, 5);
        fill(canvas.dc, c.points, RGB(200, 0, 0));
        EXPECT_EQ(picture(canvas.dc), c.expected);
        free_canvas(canvas);
    }
}

TEST(GdiFill, SecondFigureCutsAHoleByEvenOdd) {
    // Two figures in one path: a square with a square hole.
    Canvas canvas = make_canvas(7, 7);
    ASSERT_TRUE(BeginPath(canvas.dc));
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 6, 0);
    LineTo(canvas.dc, 6, 6);
    LineTo(canvas.dc, 0, 6);
    // A second MoveToEx inside the bracket starts a new figure, and the first still gets its
    // closing edge from (0, 6) to (0, 0).
    MoveToEx(canvas.dc, 2, 2, nullptr);
    LineTo(canvas.dc, 4, 2);
    LineTo(canvas.dc, 4, 4);
    LineTo(canvas.dc, 2, 4);
    EndPath(canvas.dc);
    SetDCBrushColor(canvas.dc, RGB(0, 0, 0));
    ASSERT_TRUE(FillPath(canvas.dc));
    // The hole follows the same edge rule: its left and top edges belong to the hole, its right
    // and bottom ones to the ring. Columns and rows 2 and 3 are empty and 4 is filled again.
    EXPECT_EQ(picture(canvas.dc), "######.\n######.\n##..##.\n##..##.\n######.\n######.\n.......\n");
    free_canvas(canvas);
}

TEST(GdiFill, BaseSquareAndSharedEdges) {
    Canvas canvas = make_canvas(1200, 700);
    // The first point is repeated at the end, so the closing edge has no length and must change
    // nothing. The bottom edge at y = 700 lies one past the last row, 699.
    fill(canvas.dc, {{550, 700}, {650, 700}, {650, 600}, {550, 600}, {550, 700}}, RGB(220, 45, 0));
    // A neighbour sharing the right edge, and a slanted pair sharing a diagonal.
    fill(canvas.dc, {{650, 700}, {700, 700}, {700, 600}, {650, 600}}, RGB(0, 0, 255));
    int width = 0;
    int height = 0;
    const uint32_t* pixels = gdi_bitmap_pixels(canvas.dc, &width, &height);
    int base = 0;
    for (int y = 0; y < 700; y++) {
        for (int x = 0; x < 1200; x++) {
            const uint32_t p = pixels[y * 1200 + x];
            const bool in_base = x >= 550 && x <= 649 && y >= 600 && y <= 699;
            // Column 650 lies on both squares' shared edge. It is the first square's right edge,
            // hence outside, and the second's left edge, hence inside, so it is blue.
            const bool in_next = x >= 650 && x <= 699 && y >= 600 && y <= 699;
            if (in_base) base += p == 0xDC2D00;
            ASSERT_EQ(p, in_base ? 0xDC2D00u : in_next ? 0x0000FFu : WHITE) << x << "," << y;
        }
    }
    EXPECT_EQ(base, 100 * 100);
    free_canvas(canvas);

    // Two triangles splitting a square along its diagonal cover it once, with no pixel twice.
    Canvas split = make_canvas(40, 40);
    // Counts, for each pixel, how many of the two triangles filled it.
    std::vector<int> hits(40 * 40, 0);
    const std::vector<std::vector<POINT>> halves = {{{3, 5}, {37, 9}, {30, 33}}, {{3, 5}, {30, 33}, {1, 30}}};
    int total = 0;
    for (const auto& half : halves) {
        // Clearing between the halves lets each be counted alone; otherwise the first would be
        // counted again with the second.
        BitBlt(split.dc, 0, 0, 40, 40, split.dc, 0, 0, WHITENESS);
        fill(split.dc, half, RGB(1, 2, 3));
        const uint32_t* p = gdi_bitmap_pixels(split.dc, &width, &height);
        for (int i = 0; i < 40 * 40; i++) {
            if (p[i] != WHITE) {
                hits[i]++;
                total++;
            }
        }
    }
    for (int h : hits) ASSERT_LE(h, 1);
    // The triangles' areas are 422 and 365.5. Neither alone comes near 500, so passing this means
    // that both were drawn.
    EXPECT_GT(total, 500);
    free_canvas(split);
}

TEST(GdiFill, LaterFillCoversEarlierAndPathIsConsumed) {
    Canvas canvas = make_canvas(8, 8);
    fill(canvas.dc, {{0, 0}, {8, 0}, {8, 8}, {0, 8}}, RGB(10, 20, 30));
    fill(canvas.dc, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, RGB(40, 50, 60));
    int width = 0;
    int height = 0;
    const uint32_t* pixels = gdi_bitmap_pixels(canvas.dc, &width, &height);
    // The pixel is outside the second square and keeps the first colour: 10, 20, 30 is 0A, 14, 1E.
    // Pixel (3, 3) below has the later one.
    EXPECT_EQ(pixels[0], 0x0A141Eu);
    EXPECT_EQ(pixels[3 * 8 + 3], 0x28323Cu);
    EXPECT_FALSE(FillPath(canvas.dc)) << "the path was consumed";
    // This bracket is left open on purpose, with no EndPath, so the fill must fail although the
    // path has points.
    ASSERT_TRUE(BeginPath(canvas.dc));
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 4, 0);
    LineTo(canvas.dc, 4, 4);
    EXPECT_FALSE(FillPath(canvas.dc)) << "an open path bracket cannot be filled";
    free_canvas(canvas);
}

TEST(GdiBitBlt, WhitenessAndClippedCopies) {
    Canvas source = make_canvas(4, 4);
    fill(source.dc, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, RGB(0, 0, 0));
    fill(source.dc, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, RGB(255, 0, 0));
    Canvas target = make_canvas(6, 5);
    // Partly outside the source (its right column) and the target (its bottom row).
    EXPECT_TRUE(BitBlt(target.dc, 3, 2, 4, 4, source.dc, 1, 0, SRCCOPY));
    int width = 0;
    int height = 0;
    const uint32_t* pixels = gdi_bitmap_pixels(target.dc, &width, &height);
    // Target pixel (x, y) comes from source pixel (x - 2, y - 2). Target (3, 3) is source (1, 1),
    // red, and target (5, 3) is source (3, 1), black. Source column 4 and target row 5 do not
    // exist and are dropped.
    const uint32_t expected[5][6] = {
        {WHITE, WHITE, WHITE, WHITE, WHITE, WHITE},
        {WHITE, WHITE, WHITE, WHITE, WHITE, WHITE},
        {WHITE, WHITE, WHITE, 0, 0, 0},
        {WHITE, WHITE, WHITE, 0xFF0000, 0xFF0000, 0},
        {WHITE, WHITE, WHITE, 0xFF0000, 0xFF0000, 0},
    };
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 6; x++) EXPECT_EQ(pixels[y * 6 + x], expected[y][x]) << x << "," << y;
    }
    EXPECT_TRUE(BitBlt(target.dc, -100, -100, 1000, 1000, nullptr, 0, 0, WHITENESS));
    pixels = gdi_bitmap_pixels(target.dc, &width, &height);
    for (int i = 0; i < 30; i++) EXPECT_EQ(pixels[i], WHITE);
    // Position plus width is 4,000,000,000, more than an int holds. A copy that falls wholly
    // outside still succeeds, having nothing to draw.
    EXPECT_TRUE(BitBlt(target.dc, 2000000000, 2000000000, 2000000000, 5, source.dc, -2000000000, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 6, 5, nullptr, 0, 0, SRCCOPY)) << "a copy needs a source";
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, -1, 5, source.dc, 0, 0, SRCCOPY));
    free_canvas(source);
    free_canvas(target);
}

// A copy within one bitmap reads every source pixel before it is overwritten, in every direction.
TEST(GdiBitBlt, OverlappingCopiesWithinOneBitmapAreAsIfThroughATemporary) {
    struct Case {
        const char* direction;
        int dx;
        int dy;
    };
    const Case cases[] = {{"down", 0, 1},      {"up", 0, -1},        {"right", 1, 0},
                          {"left", -1, 0},     {"down-right", 2, 1}, {"down-left", -1, 2},
                          {"up-right", 1, -2}, {"up-left", -2, -1}};
    constexpr int W = 7;
    constexpr int H = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Canvas canvas = make_canvas(W, H);
        int width = 0;
        int height = 0;
        // The pixels come back const; the cast lets the test write them directly, without any
        // drawing call.
        auto* pixels = const_cast<uint32_t*>(gdi_bitmap_pixels(canvas.dc, &width, &height));
        for (int i = 0; i < W * H; i++)
            pixels[i] = static_cast<uint32_t>(i + 1);  // every pixel its own value
        const std::vector<uint32_t> before(pixels, pixels + W * H);
        // The 4 x 3 block at (2, 2) copied by (dx, dy).
        ASSERT_TRUE(BitBlt(canvas.dc, 2 + c.dx, 2 + c.dy, 4, 3, canvas.dc, 2, 2, SRCCOPY));
        // Built from the saved copy, never from pixels already moved, which is what going through
        // a temporary means.
        std::vector<uint32_t> expected = before;
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 4; x++) {
                const int tx = 2 + c.dx + x;
                const int ty = 2 + c.dy + y;
                // Two directions run off the bitmap: down-right puts the block's last column at x
                // = 7, and down-left its last row at y = 6. Those pixels are clipped.
                if (tx >= 0 && tx < W && ty >= 0 && ty < H)
                    expected[ty * W + tx] = before[(2 + y) * W + 2 + x];
            }
        }
        pixels = const_cast<uint32_t*>(gdi_bitmap_pixels(canvas.dc, &width, &height));  // drawing done
        EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + W * H), expected);
        free_canvas(canvas);
    }
    // A column 1, 2, 3, 4 shifted down one row reads 1, 1, 2, 3 (a top-down copy would smear it to 1, 1, 1,
    // 1).
    Canvas column = make_canvas(1, 4);
    int width = 0;
    int height = 0;
    auto* pixels = const_cast<uint32_t*>(gdi_bitmap_pixels(column.dc, &width, &height));
    for (uint32_t i = 0; i < 4; i++) pixels[i] = i + 1;
    // Rows 0 to 2 land on rows 1 to 3. Row 0 is no part of the target, so it keeps its 1.
    ASSERT_TRUE(BitBlt(column.dc, 0, 1, 1, 3, column.dc, 0, 0, SRCCOPY));
    pixels = const_cast<uint32_t*>(gdi_bitmap_pixels(column.dc, &width, &height));
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 4), (std::vector<uint32_t>{1, 1, 2, 3}));
    free_canvas(column);
}

// A path is as long as its caller makes it: a rectangle given by 72 points (its top and bottom
// edges in one-pixel steps) fills exactly as the rectangle, and 10,000 points fill too.
// A bitmap knows which columns of each row were drawn since the row was last white, so that a
// WHITENESS clear touches only those: whatever drew, a clear leaves every pixel white, and a
// partial one exactly its rectangle. Read through a copy, since reading a bitmap's own pixels
// forgets what it knew.
TEST(GdiBitBlt, WhitenessClearsWhateverDrewThere) {
    constexpr int W = 40;
    constexpr int H = 30;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything and the black source is
        // handed in as an argument.
        void (*draw)(HDC dc, HDC black);
    };
    const Case cases[] = {
        {"a fill partly off the bitmap",
         [](HDC dc, HDC) {
             fill(dc, {{-10, -5}, {30, 2}, {25, 40}, {-3, 20}}, RGB(1, 2, 3));
         }},
        {"two fills on different rows",
         [](HDC dc, HDC) {
             // The rows between the two squares stay white, and the squares share no column, so
             // each row has to be cleared by its own record.
             fill(dc, {{2, 1}, {6, 1}, {6, 4}, {2, 4}}, RGB(9, 9, 9));
             fill(dc, {{30, 20}, {39, 20}, {39, 29}, {30, 29}}, RGB(8, 8, 8));
         }},
        {"BLACKNESS", [](HDC dc, HDC) { BitBlt(dc, 5, 6, 10, 7, nullptr, 0, 0, BLACKNESS); }},
        {"a copy from a black bitmap",
         [](HDC dc, HDC black) { BitBlt(dc, 12, 3, 20, 20, black, 0, 0, SRCCOPY); }},
        {"a copy within the bitmap",
         [](HDC dc, HDC) {
             // The 5 x 5 copy takes the 4 x 4 square and a white margin to (20, 20), so those rows
             // are drawn by a copy alone.
             fill(dc, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, RGB(5, 5, 5));
             BitBlt(dc, 20, 20, 5, 5, dc, 0, 0, SRCCOPY);
         }},
    };
    Canvas black = make_canvas(W, H);
    ASSERT_TRUE(BitBlt(black.dc, 0, 0, W, H, nullptr, 0, 0, BLACKNESS));
    Canvas reader = make_canvas(W, H);
    // Copies the bitmap to the reader and turns that into text, leaving the tested bitmap's own
    // pixels unread. The copy covers the whole reader, so nothing of an earlier one remains.
    const auto seen = [&](HDC dc) {
        EXPECT_TRUE(BitBlt(reader.dc, 0, 0, W, H, dc, 0, 0, SRCCOPY));
        return picture(reader.dc);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas = make_canvas(W, H);
        c.draw(canvas.dc, black.dc);
        const std::string drawn = seen(canvas.dc);
        // Without this, a case that drew nothing would pass all the clearing checks below.
        ASSERT_NE(drawn.find('#'), std::string::npos) << "nothing drawn";
        // A part: exactly the rectangle (10, 8) - (30, 18) turns white.
        ASSERT_TRUE(BitBlt(canvas.dc, 10, 8, 20, 10, nullptr, 0, 0, WHITENESS));
        std::string expected = drawn;
        for (int y = 8; y < 18; y++) {
            // The row stride is W + 1 for the newline: pixel (10, 8) is character 8 * 41 + 10 =
            // 338.
            for (int x = 10; x < 30; x++) expected[static_cast<size_t>(y) * (W + 1) + x] = '.';
        }
        EXPECT_EQ(seen(canvas.dc), expected);
        // The whole bitmap, and again after drawing once more.
        ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, W, H, nullptr, 0, 0, WHITENESS));
        const std::string white(picture(reader.dc).size(), '.');
        std::string all_white = white;
        // Puts the newlines back at 40, 81, 122 and so on, the last character of each 41-character
        // row.
        for (size_t i = W; i < all_white.size(); i += W + 1) all_white[i] = '\n';
        EXPECT_EQ(seen(canvas.dc), all_white);
        // Drawing after a full clear must be recorded afresh, or the next clear would leave it
        // standing.
        c.draw(canvas.dc, black.dc);
        EXPECT_EQ(seen(canvas.dc), drawn);
        // This clear reaches 5 pixels past the bitmap on each side and must be clipped to it.
        ASSERT_TRUE(BitBlt(canvas.dc, -5, -5, W + 10, H + 10, nullptr, 0, 0, WHITENESS));
        EXPECT_EQ(seen(canvas.dc), all_white);
        free_canvas(canvas);
    }
    free_canvas(reader);
    free_canvas(black);
}

// Pixels written through gdi_bitmap_pixels are the bitmap's own: a clear after them clears them
// too, even in rows the bitmap knew to be white, and a copy takes them along.
TEST(GdiBitBlt, WhitenessClearsWhatWasWrittenThroughThePixels) {
    Canvas canvas = make_canvas(8, 4);  // white: every row known to be white
    Canvas copy = make_canvas(8, 4);
    int width = 0;
    int height = 0;
    auto* pixels = const_cast<uint32_t*>(gdi_bitmap_pixels(canvas.dc, &width, &height));
    pixels[1 * 8 + 5] = 0x123456;
    pixels[3 * 8 + 0] = 0x000000;
    ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 8, 4, canvas.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(picture(copy.dc), "........\n.....#..\n........\n#.......\n");
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 8, 4, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(picture(canvas.dc), "........\n........\n........\n........\n");
    free_canvas(copy);
    free_canvas(canvas);
}

TEST(GdiFill, LongPathsFill) {
    std::vector<POINT> rectangle;
    for (int x = 2; x <= 37; x++) rectangle.push_back({x, 2});
    for (int x = 37; x >= 2; x--) rectangle.push_back({x, 30});
    ASSERT_EQ(rectangle.size(), 72u);
    Canvas canvas = make_canvas(40, 32);
    fill(canvas.dc, rectangle, RGB(0, 0, 0));
    std::string expected;
    for (int y = 0; y < 32; y++) {
        // The horizontal one-pixel steps add no crossings. Only the side from (37, 2) to (37, 30)
        // and the closing one at x = 2 bound the rows.
        for (int x = 0; x < 40; x++) expected += x >= 2 && x < 37 && y >= 2 && y < 30 ? '#' : '.';
        expected += '\n';
    }
    EXPECT_EQ(picture(canvas.dc), expected);
    std::vector<POINT> comb;
    // Zigzags between y = 1 and y = 20 while x creeps from 1 to 38, so several hundred points
    // share most columns. The two points after it close the comb along y = 31.
    for (int i = 0; i < 10000; i++) comb.push_back({1 + i * 38 / 10000, i % 2 == 0 ? 1 : 20});
    comb.push_back({39, 31});
    comb.push_back({1, 31});
    BitBlt(canvas.dc, 0, 0, 40, 32, nullptr, 0, 0, WHITENESS);
    fill(canvas.dc, comb, RGB(0, 0, 0));
    const std::string text = picture(canvas.dc);
    // At row 25 only two edges cross: the left side at x = 1 and the slant from (38, 20) to (39,
    // 31) at about 38.45. That fills columns 1 to 38.
    EXPECT_EQ(text.substr(25 * 41, 41), "." + std::string(38, '#') + ".\n");  // below the teeth: solid
    free_canvas(canvas);
}

TEST(GdiObjects, SelectObjectRoundTripsAndStockObjectsStay) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP a = CreateCompatibleBitmap(dc, 10, 10);
    HBITMAP b = CreateCompatibleBitmap(dc, 10, 10);
    HGDIOBJ original = SelectObject(dc, a);
    // A new DC already holds a bitmap, and SelectObject returns the object of the same kind it
    // replaces.
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(SelectObject(dc, b), a);
    EXPECT_FALSE(DeleteObject(b)) << "selected objects cannot be deleted";
    EXPECT_EQ(SelectObject(dc, original), b);
    HGDIOBJ brush = GetStockObject(DC_BRUSH);
    HGDIOBJ pen = GetStockObject(DC_PEN);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    EXPECT_EQ(SelectObject(dc, old_brush), brush);
    EXPECT_EQ(SelectObject(dc, old_pen), pen);
    // The brush colour belongs to the DC, starts white and can be set while DC_BRUSH is not
    // selected. Each call returns the colour before it.
    EXPECT_EQ(SetDCBrushColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetDCBrushColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    // Deleting a stock object reports success and does nothing, so the same handle can still be
    // fetched and selected.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetStockObject(DC_BRUSH), brush) << "stock objects are never deleted";
    EXPECT_NE(SelectObject(dc, brush), nullptr);
    // Both bitmaps can go now, since the original was selected back above.
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiObjects, UnknownAndWrongHandlesFailAndChangeNothing) {
    Canvas canvas = make_canvas(4, 4);
    HDC stale = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(DeleteDC(stale));
    HDC bogus = reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDEADBEEF));
    HGDIOBJ as_object = reinterpret_cast<HGDIOBJ>(canvas.dc);
    // Four kinds of bad handle: null, one already deleted, one never given out, and a live one of
    // the wrong kind, a bitmap passed as a DC.
    for (HDC dc : {static_cast<HDC>(nullptr), stale, bogus, reinterpret_cast<HDC>(canvas.bitmap)}) {
        EXPECT_EQ(SelectObject(dc, canvas.bitmap), nullptr);
        EXPECT_FALSE(BeginPath(dc));
        EXPECT_FALSE(MoveToEx(dc, 0, 0, nullptr));
        EXPECT_FALSE(LineTo(dc, 1, 1));
        EXPECT_FALSE(EndPath(dc));
        EXPECT_FALSE(FillPath(dc));
        EXPECT_EQ(SetDCBrushColor(dc, 0), CLR_INVALID);
        EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, canvas.dc, 0, 0, SRCCOPY));
        // The bad handle is now the source and the target is good, so a copy checks both ends.
        EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_EQ(CreateCompatibleBitmap(dc, 4, 4), nullptr);
        EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    }
    EXPECT_EQ(SelectObject(canvas.dc, as_object), nullptr) << "a DC is not selectable";
    EXPECT_EQ(SelectObject(canvas.dc, nullptr), nullptr);
    // The reverse mix-up: a live DC passed as an object must be neither selected nor deleted.
    EXPECT_FALSE(DeleteObject(as_object));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(bogus)));
    EXPECT_EQ(GetStockObject(12345), nullptr);
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(bogus)), nullptr) << "no window is open";
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr) << "the screen's DC serves for compatible objects";
    EXPECT_FALSE(BitBlt(screen, 0, 0, 4, 4, canvas.dc, 0, 0, SRCCOPY)) << "but is not drawn on";
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    // None of the failed calls may have drawn. free_canvas then checks that the bitmap and the DC
    // still exist, by deleting them.
    EXPECT_EQ(picture(canvas.dc), "....\n....\n....\n....\n");
    free_canvas(canvas);
}

}  // namespace
