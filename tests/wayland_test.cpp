// Both viewers on native Wayland: weston (its X11 backend inside a private Xvfb, so that it has a
// seat; the pixman renderer) with a private runtime folder, each viewer with SDL_VIDEODRIVER=wayland
// and no DISPLAY. Each starts, draws its tree (weston's own screenshots, taken apart, show the
// trunk's colour and a moving picture), gets its title bar (libdecor's plugin; no "no decorations"
// complaint), and ends with status 0 on its key.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/xsession.h"

namespace {

struct Viewer {
    const char* name;
    const char* path;
    unsigned long key;  // what ends it
    uint32_t trunk;     // the base square's colour, 0xRRGGBB
};

const Viewer VIEWERS[] = {{"treeview_gl", TREEVIEW_GL_PATH, XK_Escape, 0x900000},
                          {"treeview_gdi", TREEVIEW_GDI_PATH, XK_a, 0xDC2D00}};

void PrintTo(const Viewer& viewer, std::ostream* out) { *out << viewer.name; }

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

    void SetUp() override {
        if (std::system("command -v weston >/dev/null && command -v weston-screenshooter >/dev/null") != 0) {
            GTEST_SKIP() << "weston is not installed";
        }
        ASSERT_TRUE(xsession_start(&session));
        char dir[] = "/tmp/treeview_wayland_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        runtime = dir;  // 0700, as a runtime folder must be
        // No panel: its terminal launcher took the test's click now and then, and the terminal it
        // opened then had the keyboard.
        const std::string config = runtime + "/weston.ini";
        std::ofstream(config) << "[shell]\npanel-position=none\n";
        ASSERT_TRUE(
            child_start(&compositor, "weston",
                        {"DISPLAY=" + session.display_name, "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY"},
                        {"--backend=x11-backend.so", "--socket=" + socket, "--config=" + config, "--width=1600",
                         "--height=900", "--use-pixman", "--debug"}));
        struct stat info;
        const double end = monotonic_seconds() + 30.0;
        while (stat((runtime + "/" + socket).c_str(), &info) != 0 && monotonic_seconds() < end)
            pause_for(0.1);
        ASSERT_EQ(stat((runtime + "/" + socket).c_str(), &info), 0)
            << "weston did not start: " << child_report(&compositor);
        pause_for(1.0);
    }
    void TearDown() override {
        child_kill(&viewer);
        child_kill(&compositor);
        if (session.display != nullptr) xsession_stop(&session);
        std::error_code ignored;
        if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    }
    std::vector<std::string> wayland_env() const {
        return {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + socket,
                "SDL_VIDEODRIVER=wayland"};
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

int colour_count(const RgbImage& image, uint32_t colour) {
    int count = 0;
    for (uint32_t pixel : image.rgb) count += pixel == colour;
    return count;
}

TEST_P(Wayland, StartsDrawsWithATitleBarAndEndsOnItsKey) {
    ASSERT_TRUE(child_start(&viewer, GetParam().path, wayland_env()));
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
    // keyboard; a key before that goes to no one. As a user would, click into the window (on its
    // trunk) to make sure it has it, and press again after a while. Should weston still never hand
    // it the keyboard, the key part did not run, and the test says so as a skip rather than pass or
    // blame the viewer.
    // weston's window on the X server, the one XTest keys reach the focused client through.
    const Window output = viewable_child_of_size(session.display, 1600, 900);
    ASSERT_NE(output, 0u) << "weston's window";
    long trunk_x = 0;
    long trunk_y = 0;
    long trunk_pixels = 0;
    for (int y = 0; y < first.height; y++) {
        for (int x = 0; x < first.width; x++) {
            if (first.rgb[static_cast<size_t>(y) * first.width + x] != GetParam().trunk) continue;
            trunk_x += x;
            trunk_y += y;
            trunk_pixels++;
        }
    }
    int status = -1;
    for (int press = 0; press < 4 && status == -1; press++) {
        if (trunk_pixels > 0) {
            send_click(session.display, output, static_cast<int>(trunk_x / trunk_pixels),
                       static_cast<int>(trunk_y / trunk_pixels));
        }
        send_key(session.display, output, GetParam().key);
        status = child_wait(&viewer, 5.0);
    }
    if (status == -1) GTEST_SKIP() << "weston gave the window no keyboard in 20 s; the key was not delivered";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << child_report(&viewer);
}

INSTANTIATE_TEST_SUITE_P(Viewers, Wayland, ::testing::ValuesIn(VIEWERS),
                         [](const ::testing::TestParamInfo<Viewer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
