// treeview_gl's colour ramp, start-up order and frame loop, against a scripted host and OpenGL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "gl_driver_workarounds.h"
#include "gl_viewer.h"
#include "scripted_host.h"
#include "title_statistics.h"

namespace {

// Checks treeview_gl by comparing whole call logs as text, so a call added, dropped or moved shows
// up as a mismatch. Two table tests cover the colour ramp and the driver workarounds on their own.
// The loop tests script the keys, the result of opening the window and the driver strings, run the
// program to its exit in a child process, and read back the log it leaves. The expected log is
// START_UP, one frame() block for each key text read, then the shutdown line with the exit status.
TEST(GlColourRamp, FromTrunkToLeaves) {
    struct Row {
        uint8_t depth;
        SquareColour colour;
    };
    // The rows fit red = 16 + 8 * depth and green = 255 - 17 * depth, both clamped to 0..255.
    // Depth 14 gives 128 and 17; depth 16 would give green -17, so 0; depth 40 would give red 336,
    // so 255.
    const Row rows[] = {{16, {144, 0, 0}}, {15, {136, 0, 0}}, {14, {128, 17, 0}}, {8, {80, 119, 0}},
                        {1, {24, 238, 0}}, {0, {16, 255, 0}}, {40, {255, 0, 0}},  {255, {255, 0, 0}}};
    for (const Row& row : rows) {
        const SquareColour c = gl_square_colour(row.depth);
        // The depth is cast to int because a stream prints a uint8_t as a character.
        EXPECT_EQ(c.red, row.colour.red) << int(row.depth);
        EXPECT_EQ(c.green, row.colour.green) << int(row.depth);
        EXPECT_EQ(c.blue, 0) << int(row.depth);
    }
}

// Real driver strings (GL_RENDERER, GL_VENDOR, GL_VERSION) and the changes the table makes for them.
TEST(GlDriverWorkarounds, MatchesOnlyTheDriversItNames) {
    struct Row {
        const char* renderer;
        const char* vendor;
        const char* version;
        uint32_t changes;
    };
    // A name inside the renderer string is not enough for a match: zink over llvmpipe gets the
    // finish but keeps line smoothing, and "llvmpipe-like renderer" gets nothing. Null strings
    // must give 0 too.
    const Row rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", "4.5 (Compatibility Profile) Mesa 22.3.6",
         gl_change_no_line_smooth},
        {"llvmpipe (LLVM 3.4, 128 bits)", "VMware, Inc.", "2.1 Mesa 10.1.3", gl_change_no_line_smooth},
        {"llvmpipe (LLVM 15.0.7, 256 bits)", "Mesa", "3.1 Mesa 23.0.4 (compatibility under Wine)",
         gl_change_no_line_smooth},
        {"softpipe", "Mesa", "3.3 (Compatibility Profile) Mesa 22.3.6", 0},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", "Collabora Ltd",
         "4.6 (Compatibility Profile) Mesa 22.3.6", gl_change_finish_before_swap},
        {"zink (Intel(R) UHD Graphics 620 (KBL GT2))", "Collabora Ltd",
         "4.6 (Compatibility Profile) Mesa 23.2.1", 0},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", "4.6 (Compatibility Profile) Mesa 22.3.6", 0},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", "AMD",
         "4.6 (Compatibility Profile) Mesa 22.3.6", 0},
        {"GeForce GTX 1080/PCIe/SSE2", "NVIDIA Corporation", "4.6.0 NVIDIA 535.183.01", 0},
        {"GDI Generic", "Microsoft Corporation", "1.1.0", 0},
        {"llvmpipe-like renderer", "Someone", "1.1 not that library", 0},
        {nullptr, nullptr, nullptr, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(gl_driver_workarounds(row.renderer, row.vendor, row.version), row.changes)
            << (row.renderer != nullptr ? row.renderer : "(none)");
    }
    // Each table entry must change something and carry a reason of more than 20 characters.
    for (int i = 0; i < GL_DRIVER_WORKAROUND_COUNT; i++) {
        const GlDriverWorkaround& entry = GL_DRIVER_WORKAROUNDS[i];
        EXPECT_NE(entry.changes, 0u) << entry.name;
        EXPECT_GT(std::string(entry.why).size(), 20u) << entry.name;
    }
}

// The window the viewer opens; the state it then sets up is gl_state_test's, read back from a real
// context. These tests check the frame loop that follows.
const char* const OPEN = "init\nopen 1200 700 32 1 2 0\n";

// One pass of the loop. The tree has 17 levels, depth 16 down to 0, each twice the size of the
// last: 1 + 2 + ... + 65536 = 131071 squares. The key is read after the present, so a frame is
// complete before Escape can end the program.
std::string frame(const char* key) {
    return std::string(
               "glClear 4100\n"
               "polygons 131071 first rgb 144,0,0 (540,700) (660,700) (660,580) (540,580) (540,700)\n"
               "present\n"
               "glFlush\n"
               "sleep 10\n") +
           key + "\n";
}

class GlViewerLoop : public ::testing::Test {
protected:
    // mkstemp fills in the X's in place, so the path must be a writable array. The driver strings
    // are globals that some tests overwrite, so each test starts again from the GPU's, which need
    // no workaround.
    void SetUp() override {
        char path[] = "/tmp/treeview_loop_XXXXXX";
        close(mkstemp(path));
        scripted_log_path = path;
        std::copy(std::begin(GPU_DRIVER), std::end(GPU_DRIVER), std::begin(scripted_gl_strings));
    }
    static constexpr const char* GPU_DRIVER[3] = {"GeForce GTX 1080/PCIe/SSE2", "NVIDIA Corporation",
                                                  "4.6.0 NVIDIA 535.183.01"};
    void TearDown() override { unlink(scripted_log_path.c_str()); }

    std::string run(const std::vector<std::string>& keys, int open_result, int expected_status) {
        scripted_keys = keys;
        scripted_open_result = open_result;
        EXPECT_EXIT(treeview_gl_main(0, nullptr), ::testing::ExitedWithCode(expected_status), "");
        std::ifstream in(scripted_log_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // What the viewer did from its first frame on, having opened its window and set up its state.
    std::string frames(const std::vector<std::string>& keys) {
        const std::string log = run(keys, 0, 0);
        EXPECT_EQ(log.rfind(OPEN, 0), 0u) << log;
        start_up = log.substr(0, log.find("glClear "));
        return log.substr(start_up.size());
    }
    std::string start_up;
};

TEST_F(GlViewerLoop, EscapeAloneEndsAfterTheFirstCompleteFrame) {
    EXPECT_EQ(frames({"\x1b"}), frame("key 1 escape") + "shutdown 0\n");
}

TEST_F(GlViewerLoop, KeysAheadOfEscapeDelayTheEndOneFrameEach) {
    // "\xffk" is the close request's key: it passes like any other.
    EXPECT_EQ(frames({"a", "\xffk", "", "\x1b"}),
              frame("key 1") + frame("key 2") + frame("key 0") + frame("key 1 escape") + "shutdown 0\n");
}

TEST_F(GlViewerLoop, EscapeMustBeAloneInItsText) {
    EXPECT_EQ(frames({"\x1b\x1b", "\x1b"}), frame("key 2") + frame("key 1 escape") + "shutdown 0\n");
}

// On llvmpipe the line smoothing is left out of the start-up (elsewhere it is on); the frames are
// drawn as on any driver.
TEST_F(GlViewerLoop, LlvmpipeStartsWithoutLineSmoothingAndDrawsTheSameFrames) {
    const std::string line_smooth = "glEnable b20\n";
    EXPECT_EQ(frames({"\x1b"}), frame("key 1 escape") + "shutdown 0\n");
    const std::string elsewhere = start_up;
    EXPECT_NE(elsewhere.find(line_smooth), std::string::npos) << elsewhere;
    scripted_gl_strings[0] = "llvmpipe (LLVM 15.0.6, 256 bits)";
    scripted_gl_strings[1] = "Mesa";
    scripted_gl_strings[2] = "4.5 (Compatibility Profile) Mesa 22.3.6";
    EXPECT_EQ(frames({"\x1b"}), frame("key 1 escape") + "shutdown 0\n");
    std::string expected = elsewhere;
    expected.erase(expected.find(line_smooth), line_smooth.size());
    EXPECT_EQ(start_up, expected);
}

// On zink over lavapipe each frame is finished before its swap; the calls are otherwise the same.
TEST_F(GlViewerLoop, ZinkOnLavapipeFinishesEachFrameBeforeItsSwap) {
    scripted_gl_strings[0] = "zink (llvmpipe (LLVM 15.0.6, 256 bits))";
    scripted_gl_strings[1] = "Collabora Ltd";
    scripted_gl_strings[2] = "4.6 (Compatibility Profile) Mesa 22.3.6";
    const auto finished = [](const char* key) {
        std::string text = frame(key);
        return text.insert(text.find("present\n"), "glFinish\n");
    };
    EXPECT_EQ(frames({"a", "\x1b"}), finished("key 1") + finished("key 1 escape") + "shutdown 0\n");
}

// The error flag is read with each caption, never with the other frames: set (a driver that
// dropped draws for want of memory), it ends the program with status 1 and one line naming it.
TEST_F(GlViewerLoop, AnOpenGLErrorSeenWithTheCaptionEndsWithStatusOneNamingIt) {
    struct Row {
        unsigned error;
        const char* line;  // as a regular expression; empty: no error, the loop goes on to Escape
    };
    const Row rows[] = {
        {0, ""},
        {0x0505,
         "^treeview_gl: OpenGL reports GL_OUT_OF_MEMORY \\(0x0505\\); the picture is not what the "
         "caption counts\n$"},
        {0x0500, "^treeview_gl: OpenGL reports GL_INVALID_ENUM \\(0x0500\\);"},
        {0x0502, "^treeview_gl: OpenGL reports GL_INVALID_OPERATION \\(0x0502\\);"},
        {0x0506, "^treeview_gl: OpenGL reports an unknown error \\(0x0506\\);"},
    };
    // Frame 1 within the first measuring window, frame 2 past it (the caption), frame 3 within the next.
    const std::string caption = std::string("title ") + format_title(1, 2 * 131071, 131071).text + "\n";
    std::string frame_two = frame("key 1");
    frame_two.insert(frame_two.find("sleep"), caption + "glGetError\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        scripted_keys = {"a", "a", "\x1b"};
        scripted_clock = {0.0, 0.5, 1.5, 1.5, 1.6};
        scripted_gl_error = row.error;
        scripted_open_result = 0;
        std::string expected = frame("key 1");
        if (row.error == 0) {
            EXPECT_EXIT(treeview_gl_main(0, nullptr), ::testing::ExitedWithCode(0), "^$");
            expected += frame_two + frame("key 1 escape") + "shutdown 0\n";
        } else {
            EXPECT_EXIT(treeview_gl_main(0, nullptr), ::testing::ExitedWithCode(1), row.line);
            expected += frame_two.substr(0, frame_two.find("sleep")) + "shutdown 1\n";
        }
        std::ifstream in(scripted_log_path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        EXPECT_EQ(log.rfind(OPEN, 0), 0u) << log;
        EXPECT_EQ(log.substr(std::min(log.find("glClear "), log.size())), expected);
    }
    scripted_gl_error = 0;
}

TEST_F(GlViewerLoop, NoWindowMeansNoDrawingAndStatusOne) {
    EXPECT_EQ(run({"\x1b"}, 1, 1), std::string(OPEN) + "shutdown 1\n");
}

}  // namespace
