// Both viewers on X displays of other depths than 24 (a VNC session at 16 bits, a 30-bit
// display): each opens at its size, shows its picture in the colours the depth allows (each
// channel at its nearest level) and ends on its key. One private Xvfb per depth.
#include <X11/keysym.h>
#include <gtest/gtest.h>  // before Xlib's macros
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/canvas_frames.h"
#include "support/png_read.h"
#include "support/xsession.h"

namespace {

struct DepthCase {
    const char* name;
    int depth;
    bool gl;  // treeview_gl, else treeview_gdi
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

const DepthCase DEPTH_CASES[] = {
    {"gdi_at_16", 16, false},
    {"gdi_at_30", 30, false},
    {"gl_at_16", 16, true},
    {"gl_at_30", 30, true},
};

// The first of treeview_gl's frames 1 to `frames` that treeview_snapshot draws as the shot shows
// it (reduced to the shot's channel bits), or 0.
int matching_gl_frame(const Pixels& shot, int frames) {
    const std::string dir_path = scratch_folder("treeview_depth");
    const char* dir = dir_path.c_str();
    if (dir_path.empty()) return 0;
    int found = 0;
    for (int frame = 1; frame <= frames && found == 0; frame++) {
        const std::string out = std::string(dir) + "/frame.png";
        const std::string command =
            std::string(TREEVIEW_SNAPSHOT_PATH) + " gl " + std::to_string(frame) + " " + out;
        RgbImage image;
        const bool drawn = std::system(command.c_str()) == 0 && read_png(out, &image);
        unlink(out.c_str());
        if (!drawn) break;
        if (image.rgb.size() != shot.rgb.size()) break;
        bool same = true;
        for (size_t i = 0; i < image.rgb.size() && same; i++)
            same = shot.rgb[i] == reduced_to_bits(image.rgb[i], shot.bits);
        if (same) found = frame;
    }
    rmdir(dir);
    return found;
}

class DisplayDepth : public ::testing::TestWithParam<DepthCase> {
protected:
    XSession session = {};
    ChildProcess child = {};
    void TearDown() override {
        child_kill(&child);
        if (session.display != nullptr) xsession_stop(&session);
    }
};

TEST_P(DisplayDepth, OpensDrawsItsColoursAndEndsOnItsKey) {
    const DepthCase& c = GetParam();
    ASSERT_TRUE(xsession_start(&session, {}, c.depth));
    ASSERT_EQ(DefaultDepth(session.display, DefaultScreen(session.display)), c.depth);
    ASSERT_TRUE(child_start(&child, c.gl ? TREEVIEW_GL_PATH : TREEVIEW_GDI_PATH,
                            {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    const Window window = find_window_of(session.display, child.pid, 30.0);
    ASSERT_NE(window, 0u) << child_stderr(&child);
    int width = 0;
    int height = 0;
    window_client_size(session.display, window, &width, &height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 700);

    if (c.gl) {
        // Frozen as soon as the trunk shows, so the frame shown is one of the first few.
        Pixels shot = {};
        const double end = monotonic_seconds() + 20.0;
        bool trunk = false;
        while (!trunk && monotonic_seconds() < end) {
            shot = grab_window(session.display, window);
            trunk =
                shot.rgb.size() == 1200u * 700u && shot.at(600, 640) == reduced_to_bits(0x900000, shot.bits);
            if (trunk) {
                kill(child.pid, SIGSTOP);
                shot = grab_window(session.display, window);
                kill(child.pid, SIGCONT);
            }
        }
        ASSERT_TRUE(trunk) << "no trunk within 20 s";
        EXPECT_GT(matching_gl_frame(shot, 30), 0)
            << "the window shows none of the first frames; its channel bits " << shot.bits[0] << " "
            << shot.bits[1] << " " << shot.bits[2];
    } else {
        pause_for(1.0);
        EXPECT_GT(frozen_frame(child.pid, session.display, window, 5000), 0)
            << "the window shows no frame's canvas in the colours of its depth";
    }
    send_key(session.display, window, c.gl ? XK_Escape : XK_a);
    const int status = child_wait(&child, 20.0);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << child_stderr(&child);
}

INSTANTIATE_TEST_SUITE_P(Depths, DisplayDepth, ::testing::ValuesIn(DEPTH_CASES),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
