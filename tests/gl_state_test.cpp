// The OpenGL state setup_gl_window leaves, read back with glGet from a real context on a private
// X server.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gl_driver_workarounds.h"
#include "gl_viewer.h"
#include "host.h"
#include "support/png_read.h"
#include "support/xsession.h"

namespace {

XSession session;

void ensure_window() {
    if (host_window_handle() != nullptr) return;
    static char name[] = "gl_state_test";
    char* argv[] = {name, nullptr};
    host_init(1, argv);
    setup_gl_window(1200, 700);
}

TEST(GlState, AfterSetupGlWindow) {
    ensure_window();

    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const GLdouble ortho[16] = {2.0 / 1200, 0, 0, 0, 0, -2.0 / 700, 0, 0, 0, 0, -1.0 / 128, 0, -1, 1, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(projection[i], ortho[i], 1e-7) << i;  // the driver keeps floats
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; i++) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << i;

    GLint value = 0;
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    for (GLenum cap : {GL_POLYGON_SMOOTH, GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST}) {
        EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    }
    // This machine's driver is llvmpipe, the one the workaround table names.
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_EQ(renderer.rfind("llvmpipe", 0), 0u) << renderer;
    EXPECT_EQ(gl_driver_changes_applied, static_cast<uint32_t>(gl_change_no_line_smooth));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1200);
    EXPECT_EQ(viewport[3], 700);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 96.0f / 255.0f);
    EXPECT_EQ(clear[2], 96.0f / 255.0f);
    EXPECT_EQ(clear[3], 1.0f);
    GLboolean double_buffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    EXPECT_TRUE(double_buffered);
    glGetIntegerv(GL_DEPTH_BITS, &value);
    EXPECT_GE(value, 16);
    for (GLenum channel : {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS}) {
        glGetIntegerv(channel, &value);
        EXPECT_EQ(value, 8);
    }

    // One frame, read from the back buffer before the swap: the trunk, the grey, and the
    // first-drawn-wins depth rule (nothing drawn later shows through the trunk).
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tree(nullptr, 540.0f, 700.0f, 660.0f, 700.0f, 16);
    unsigned char pixel[3];
    glReadPixels(600, 700 - 1 - 640, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 144);
    EXPECT_EQ(pixel[1], 0);
    glReadPixels(5, 700 - 1 - 5, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 96);
    EXPECT_EQ(pixel[1], 96);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// treeview_snapshot's off-screen picture of a frame is the window's back buffer for that frame.
TEST(GlState, SnapshotEqualsTheWindowsBackBuffer) {
    ensure_window();
    const std::string dir_path = scratch_folder("treeview_gl_snapshot");
    const char* dir = dir_path.c_str();
    ASSERT_FALSE(dir_path.empty());
    const std::string out = std::string(dir) + "/frame3.png";
    ASSERT_EQ(std::system((std::string(TREEVIEW_SNAPSHOT_PATH) + " gl 3 " + out).c_str()), 0);
    RgbImage image;
    ASSERT_TRUE(read_png(out, &image));
    unlink(out.c_str());
    rmdir(dir);

    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    for (int frame = 1; frame <= 3; frame++) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_tree(nullptr, 540.0f, 700.0f, 660.0f, 700.0f, 16);
    }
    glFinish();
    std::vector<unsigned char> back(1200 * 700 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1200, 700, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    ASSERT_EQ(image.width, 1200);
    ASSERT_EQ(image.height, 700);
    int different = 0;
    for (int y = 0; y < 700; y++) {
        for (int x = 0; x < 1200; x++) {
            const unsigned char* p = &back[(static_cast<size_t>(699 - y) * 1200 + x) * 3];
            const uint32_t pixel =
                static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
            different += pixel != image.rgb[static_cast<size_t>(y) * 1200 + x];
        }
    }
    EXPECT_EQ(different, 0);
}

std::vector<unsigned char> back_buffer() {
    glFinish();
    std::vector<unsigned char> rgb(1200 * 700 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1200, 700, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

int outside = 0;
void count_outside(void*, Point p1, Point p2, Point p3, Point p4, uint8_t) {
    for (Point p : {p1, p2, p3, p4}) outside += p.x < 0.0f || p.x > 1200.0f || p.y < 0.0f || p.y > 700.0f;
}

// Line smoothing, which the table leaves off on llvmpipe, changes no pixel of the viewer's frames:
// frame 1, and frames whose squares reach out of the window (from about frame 89 on), where
// llvmpipe's smoothed path is the slow one.
TEST(GlState, LineSmoothingChangesNoPixelOnLlvmpipe) {
    ensure_window();
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    int at = 1;
    for (int frame : {1, 101, 115, 120, 330}) {
        sway_clock =
            sway_clock_after_frames(OPENGL_TREE_VARIANT, sway_clock, static_cast<uint32_t>(frame - at));
        at = frame;
        const double clock = sway_clock;
        std::vector<unsigned char> pictures[2];
        for (int smooth = 0; smooth < 2; smooth++) {
            sway_clock = clock;
            if (smooth)
                glEnable(GL_LINE_SMOOTH);
            else
                glDisable(GL_LINE_SMOOTH);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw_tree(nullptr, 540.0f, 700.0f, 660.0f, 700.0f, OPENGL_TREE_DEPTH);
            pictures[smooth] = back_buffer();
        }
        at++;
        int different = 0;
        for (size_t i = 0; i < pictures[0].size(); i += 3) {
            different += pictures[0][i] != pictures[1][i] || pictures[0][i + 1] != pictures[1][i + 1] ||
                         pictures[0][i + 2] != pictures[1][i + 2];
        }
        EXPECT_EQ(different, 0) << "frame " << frame;
        if (frame > 1) {  // the frame does reach out of the window: the case the workaround is for
            sway_clock = clock;
            outside = 0;
            generate_tree<OPENGL_TREE_VARIANT, count_outside>(static_cast<void*>(nullptr), 540.0f, 700.0f,
                                                              660.0f, 700.0f, OPENGL_TREE_DEPTH);
            EXPECT_GT(outside, 0) << "frame " << frame;
        }
    }
    glDisable(GL_LINE_SMOOTH);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!xsession_start(&session)) return 1;
    setenv("DISPLAY", session.display_name.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    xsession_stop(&session);
    return result;
}
