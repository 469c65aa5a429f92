// Both viewers on native Wayland: weston (its X11 backend inside a private Xvfb, so that it has a
// seat; the pixman renderer) with a private runtime folder, each viewer with SDL_VIDEODRIVER=wayland
// and no DISPLAY. Each starts, draws its tree (weston's own screenshots, taken apart, show the
// trunk's colour and a moving picture), gets its title bar (libdecor's plugin; no "no decorations"
// complaint), and ends with status 0 on its key.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/viewers.h"
#include "support/wayland_session.h"

namespace {

std::vector<std::string> pngs_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* entry = d != nullptr ? readdir(d) : nullptr) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            names.push_back(dir + "/" + name);
    }
    if (d != nullptr) closedir(d);
    return names;
}

class Wayland : public ::testing::TestWithParam<Viewer> {
protected:
    XSession session = {};
    ChildProcess compositor = {};
    ChildProcess viewer = {};
    std::string runtime;
    const std::string socket = "treeview-test";
    Window output = 0;  // weston's window on the X server: XTest keys reach the focused client through it

    void SetUp() override {
        if (std::system("command -v weston >/dev/null && command -v weston-screenshooter >/dev/null") != 0) {
            GTEST_SKIP() << "weston is not installed";
        }
        ASSERT_TRUE(xsession_start(&session));
        runtime = runtime_folder("treeview_wayland");  // 0700, as a runtime folder must be
        ASSERT_FALSE(runtime.empty());
        std::string why;
        output = weston_start(&compositor, session, runtime, socket, {}, &why);
        ASSERT_NE(output, 0u) << why;
    }
    void TearDown() override {
        child_kill(&viewer);
        child_kill(&compositor);
        if (session.display != nullptr) xsession_stop(&session);
        std::error_code ignored;
        if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    }
    // weston's screenshot of its whole output.
    RgbImage screenshot() {
        for (const std::string& old : pngs_in(runtime)) unlink(old.c_str());
        const std::string command = "cd '" + runtime + "' && XDG_RUNTIME_DIR='" + runtime +
                                    "' WAYLAND_DISPLAY=" + socket + " weston-screenshooter >/dev/null 2>&1";
        RgbImage image = {};
        if (std::system(command.c_str()) != 0) return image;
        const std::vector<std::string> shots = pngs_in(runtime);
        if (shots.size() == 1) read_png(shots[0], &image);
        return image;
    }
};

TEST_P(Wayland, StartsDrawsWithATitleBarAndEndsOnItsKey) {
    ASSERT_TRUE(viewer_start_on_wayland(&viewer, GetParam(), runtime, socket, {}, {"WAYLAND_DEBUG=1"}));
    // On a loaded machine the first frames take a while: wait for the trunk, up to 20 s.
    RgbImage first = {};
    for (double end = monotonic_seconds() + 20.0; monotonic_seconds() < end; pause_for(0.5)) {
        ASSERT_EQ(child_wait(&viewer, 0.0), -1) << "ended: " << child_report(&viewer);
        first = screenshot();
        if (colour_count(first, GetParam().trunk) > 5000) break;
    }
    ASSERT_EQ(first.width, 1600) << "no screenshot";
    EXPECT_GT(colour_count(first, GetParam().trunk), 5000) << "the trunk's colour is not on the screen";
    bool moving = false;
    for (int attempt = 0; attempt < 10 && !moving; attempt++) {
        pause_for(0.5);
        moving = screenshot().rgb != first.rgb;
    }
    EXPECT_TRUE(moving) << "the picture stands still";
    EXPECT_EQ(child_stderr(&viewer).find("no decorations"), std::string::npos) << child_report(&viewer);

    // Keys reach the client through weston's own window once weston has given the new window the
    // keyboard, as the viewer's protocol trace shows; a key before that goes to no one. One key.
    ASSERT_TRUE(wait_for_keyboard(&viewer, 20.0)) << "weston gave the window no keyboard in 20 s";
    send_key(session.display, output, XStringToKeysym(GetParam().key));
    const int status = child_wait(&viewer, 10.0);
    ASSERT_NE(status, -1) << GetParam().name << " did not end on its key";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << child_report(&viewer);
}

INSTANTIATE_TEST_SUITE_P(Viewers, Wayland, ::testing::ValuesIn(VIEWERS),
                         [](const ::testing::TestParamInfo<Viewer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
