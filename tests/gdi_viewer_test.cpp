// treeview_gdi's colour ramp, rounding, canvas and frame loop, against a scripted host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "gdi_viewer.h"
#include "scripted_host.h"
#include "support/scratch.h"

namespace {

TEST(GdiColourRamp, BaseToLeaves) {
    EXPECT_EQ(gdi_square_colour(11), RGB(220, 45, 0));
    EXPECT_EQ(gdi_square_colour(10), RGB(200, 55, 0));
    EXPECT_EQ(gdi_square_colour(1), RGB(20, 145, 0));
    EXPECT_EQ(gdi_square_colour(0), RGB(0, 155, 0));
}

TEST(GdiCoordinate, NearestWithTiesToEven) {
    const struct {
        float in;
        int32_t out;
    } rows[] = {{600.5f, 600},
                {601.5f, 602},
                {-0.5f, 0},
                {-1.5f, -2},
                {std::nextafter(599.5f, 0.0f), 599},
                {std::nextafter(600.5f, 601.0f), 601},
                {0.0f, 0},
                {3e9f, INT32_MAX},
                {-3e9f, INT32_MIN},
                {2147483520.0f, 2147483520},
                {-2147483648.0f, INT32_MIN},
                {8388607.5f, 8388608},
                {4194302.5f, 4194302},
                {-4194302.5f, -4194302},
                {std::nanf(""), INT32_MIN},
                {std::numeric_limits<float>::infinity(), INT32_MAX},
                {-std::numeric_limits<float>::infinity(), INT32_MIN}};
    for (const auto& row : rows) EXPECT_EQ(gdi_coordinate(row.in), row.out) << row.in;
}

TEST(GdiCanvas, FirstFrame) {
    sway_clock = GDI_TREE_VARIANT.clock_start;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 1200, 700);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(DC_BRUSH));
    clear_canvas(dc);
    draw_tree(dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
    int width = 0;
    int height = 0;
    const uint32_t* pixels = gdi_bitmap_pixels(dc, &width, &height);
    // The base square keeps its pixels where its own children do not cover it.
    int base = 0;
    for (int y = 600; y <= 699; y++) {
        for (int x = 550; x <= 649; x++) base += pixels[y * 1200 + x] == 0xDC2D00;
    }
    EXPECT_GT(base, 9000);
    for (int y = 600; y <= 699; y++) {
        EXPECT_NE(pixels[y * 1200 + 549], 0xDC2D00u);
        EXPECT_NE(pixels[y * 1200 + 650], 0xDC2D00u);
    }
    int leaves = 0;
    int brown = 0;
    for (int i = 0; i < 1200 * 700; i++) {
        leaves += pixels[i] == 0x009B00;
        brown += pixels[i] == 0xDC2D00;
    }
    EXPECT_GT(leaves, 300);
    EXPECT_EQ(brown, base) << "only the base square has depth 11";
    EXPECT_EQ(pixels[0], 0xFFFFFFu);
    SelectObject(dc, old_bitmap);
    SelectObject(dc, old_brush);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// One canvas drawn frame after frame, as the viewer does (the clear touches only what the last
// frame drew), ends with the same pixels as the last frame drawn on a fresh one; from calm phases
// of the sway into wild ones, where squares leave the canvas and cover most of it.
TEST(GdiCanvas, FrameAfterFrameEqualsAFreshCanvas) {
    struct Canvas {
        HDC dc;
        HBITMAP bitmap;
        HGDIOBJ old_bitmap;
        HGDIOBJ old_brush;
    };
    const auto make = [] {
        Canvas c;
        c.dc = CreateCompatibleDC(nullptr);
        c.bitmap = CreateCompatibleBitmap(c.dc, 1200, 700);
        c.old_bitmap = SelectObject(c.dc, c.bitmap);
        c.old_brush = SelectObject(c.dc, GetStockObject(DC_BRUSH));
        return c;
    };
    const auto release = [](Canvas& c) {
        SelectObject(c.dc, c.old_bitmap);
        SelectObject(c.dc, c.old_brush);
        DeleteObject(c.bitmap);
        DeleteDC(c.dc);
    };
    const auto pixels_of = [](HDC dc) {
        int width = 0;
        int height = 0;
        const uint32_t* p = gdi_bitmap_pixels(dc, &width, &height);
        return std::vector<uint32_t>(p, p + static_cast<size_t>(width) * height);
    };
    Canvas running = make();
    const uint32_t first_frames[] = {1, 1390, 1540, 2590};  // calm, wild, calm, half-covered
    for (uint32_t first : first_frames) {
        sway_clock = sway_clock_after_frames(GDI_TREE_VARIANT, GDI_TREE_VARIANT.clock_start, first - 1);
        for (int frame = 0; frame < 12; frame++) {
            clear_canvas(running.dc);
            draw_tree(running.dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
        }
        const double after = sway_clock;
        sway_clock = sway_clock_after_frames(GDI_TREE_VARIANT, GDI_TREE_VARIANT.clock_start, first + 10);
        Canvas fresh = make();
        clear_canvas(fresh.dc);
        draw_tree(fresh.dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
        ASSERT_EQ(sway_clock, after);
        EXPECT_TRUE(pixels_of(running.dc) == pixels_of(fresh.dc)) << "frame " << first + 11;
        release(fresh);
    }
    release(running);
}

class GdiViewerLoop : public ::testing::Test {
protected:
    void SetUp() override {
        folder = scratch_folder("treeview_gdi_loop");
        ASSERT_FALSE(folder.empty());
        scripted_log_path = folder + "/log";
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::string run(int open_result, int expected_status) {
        scripted_open_result = open_result;
        EXPECT_EXIT(treeview_gdi_main(0, nullptr), ::testing::ExitedWithCode(expected_status), "");
        std::ifstream in(scripted_log_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

const char* const START_UP =
    "init\n"
    "driver GDI\n"
    "open 1200 700 24 1 84 0\n"
    "title GDI Verdalune v2.5 / FPS: \n";

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST_F(GdiViewerLoop, OneEventAPassAndOnlyKeyDownOrCloseEnds) {
    scripted_events = {{HOST_EVENT_MOUSE_MOVE, {1, 2, 0, 0}},   {HOST_EVENT_KEY_REPEAT, {0x1E, 0, 0, 0}},
                       {HOST_EVENT_KEY_OTHER, {0x1E, 0, 0, 1}}, {HOST_EVENT_FOCUS_LOST, {0, 0, 0, 0}},
                       {HOST_EVENT_KEY_DOWN, {0x1E, 0, 0, 0}},  {HOST_EVENT_CLOSE, {0, 0, 0, 0}}};
    const std::string log = run(0, 0);
    ASSERT_EQ(log.rfind(START_UP, 0), 0u) << log;
    const std::string pass = "blit 0 0 1200 700\n";
    EXPECT_EQ(count(log, pass), 5);
    EXPECT_EQ(count(log, "sleep 10\n"), 4) << "the ending pass does not pause";
    EXPECT_NE(log.find("event 1\nshutdown 0\n"), std::string::npos) << log;
}

TEST_F(GdiViewerLoop, CloseRequestEndsItToo) {
    scripted_events = {{HOST_EVENT_CLOSE, {0, 0, 0, 0}}};
    const std::string log = run(0, 0);
    EXPECT_EQ(log, std::string(START_UP) + "blit 0 0 1200 700\nevent 13\nshutdown 0\n");
}

TEST_F(GdiViewerLoop, PassesOf14msShow70OnThe71stPass) {
    scripted_events.clear();
    scripted_clock = {0.0};
    for (int pass = 1; pass <= 71; pass++) scripted_clock.push_back(0.014 * pass);
    scripted_clock.push_back(1.0);  // the fresh reading after the caption is set
    for (int pass = 72; pass <= 80; pass++) scripted_clock.push_back(1.0 + 0.014 * (pass - 71));
    // End on the 72nd pass: 71 passes find nothing, then a key press.
    for (int pass = 1; pass <= 71; pass++)
        scripted_events.push_back({HOST_EVENT_MOUSE_MOVE, {pass, 0, 0, 0}});
    scripted_events.push_back({HOST_EVENT_KEY_DOWN, {0x1E, 0, 0, 0}});
    const std::string log = run(0, 0);
    EXPECT_EQ(count(log, "title "), 2);
    EXPECT_NE(log.find("title GDI Verdalune v2.5 / FPS: 70\n"), std::string::npos) << log.substr(0, 400);
    EXPECT_EQ(count(log, "blit 0 0 1200 700\n"), 72);
}

// Whether the loop runs 3 passes or 300, the viewer leaves no GDI object behind at shutdown, so it
// creates none per pass.
TEST_F(GdiViewerLoop, NoObjectOutlivesTheProgram) {
    scripted_at_shutdown = [] { return "objects " + std::to_string(gdi_object_count()); };
    for (int passes : {3, 300}) {
        scripted_events.clear();
        for (int i = 1; i < passes; i++) scripted_events.push_back({HOST_EVENT_MOUSE_MOVE, {i, 0, 0, 0}});
        scripted_events.push_back({HOST_EVENT_KEY_DOWN, {0x1E, 0, 0, 0}});
        const std::string log = run(0, 0);
        EXPECT_EQ(count(log, "blit 0 0 1200 700\n"), passes);
        EXPECT_NE(log.find("objects 0\nshutdown 0\n"), std::string::npos) << log.substr(log.size() - 100);
    }
    scripted_at_shutdown = nullptr;
}

TEST_F(GdiViewerLoop, NoWindowMeansStatusOne) {
    EXPECT_EQ(run(1, 1), "init\ndriver GDI\nopen 1200 700 24 1 84 0\nshutdown 1\n");
}

}  // namespace
