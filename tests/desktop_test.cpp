// Both viewers under real window managers (openbox; xfwm4 with its compositor), each on its own
// private X server: the manager's full-screen and maximise requests leave the client area
// 1200 x 700 with the picture moving, the decoration's close request keeps its rules, and a
// minimised window comes back drawing.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/viewers.h"
#include "support/xsession.h"

namespace {

struct Case {
    const char* desktop;
    std::vector<std::string> manager;  // the command that runs it
    const Viewer* viewer;
};

const Case CASES[] = {
    {"openbox", {"openbox", "--sm-disable"}, &GL_VIEWER},
    {"openbox", {"openbox", "--sm-disable"}, &GDI_VIEWER},
    {"xfwm4",
     {"dbus-launch", "--exit-with-session", "xfwm4", "--compositor=on", "--sm-client-disable"},
     &GL_VIEWER},
    {"xfwm4",
     {"dbus-launch", "--exit-with-session", "xfwm4", "--compositor=on", "--sm-client-disable"},
     &GDI_VIEWER},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.desktop << "/" << c.viewer->name; }

class Desktop : public ::testing::TestWithParam<Case> {
protected:
    virtual std::vector<std::string> server_args() const { return {}; }
    XSession session = {};
    ChildProcess manager = {};
    ChildProcess viewer = {};
    Window window = 0;

    void SetUp() override {
        for (const std::string& program :
             {GetParam().manager[0], std::string("wmctrl"), std::string("xdotool")}) {
            if (!program_on_path(program)) GTEST_SKIP() << program << " is not installed";
        }
        ASSERT_TRUE(xsession_start(&session, server_args()));
        const std::vector<std::string> args(GetParam().manager.begin() + 1, GetParam().manager.end());
        ASSERT_TRUE(child_start(&manager, GetParam().manager[0], {"DISPLAY=" + session.display_name}, args));
        ASSERT_TRUE(manager_ready(session.display, 20.0))
            << GetParam().desktop << " did not start: " << child_report(&manager);
        ASSERT_TRUE(child_start(&viewer, GetParam().viewer->path,
                                {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
        window = find_window_of(session.display, viewer.pid, 30.0);
        ASSERT_NE(window, 0u) << child_report(&viewer);
    }
    void TearDown() override {
        child_kill(&viewer);
        child_kill(&manager);
        if (session.display != nullptr) xsession_stop(&session);
    }
    bool gl() const { return GetParam().viewer == &GL_VIEWER; }
    void wmctrl(const std::string& args) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        const std::string command = "DISPLAY=" + session.display_name + " wmctrl -i -r " + id + " " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    bool viewable() const {
        XWindowAttributes attributes;
        return XGetWindowAttributes(session.display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }
    int client_width() const {
        int width = 0;
        int height = 0;
        window_client_size(session.display, window, &width, &height);
        return width;
    }
    // 1200 x 700, or, where allowed, treeview_gl full screen over the whole output (the host's
    // switch: Xvfb has no 1200 x 700 mode) where the manager grants the request.
    bool pinned(bool full_screen_allowed = false) const {
        int width = 0;
        int height = 0;
        window_client_size(session.display, window, &width, &height);
        if (full_screen_allowed && gl() && width == 1920 && height == 1080) return true;
        return width == 1200 && height == 700;
    }
    // The client area back at its size (the manager and the viewer may take a while on a busy
    // machine), and the picture changing: a frame drawn after another, however slowly they come.
    void expect_pinned_and_moving(const char* after, bool full_screen_allowed = false) {
        // A grab fails while the window is not wholly on the screen (openbox animates a restore).
        const double end = monotonic_seconds() + 30.0;
        Pixels first = {};
        while (monotonic_seconds() < end &&
               !(viewable() && pinned(full_screen_allowed) && first.width == client_width())) {
            first = grab_window(session.display, window);
            if (first.width != client_width()) pause_for(0.05);
        }
        EXPECT_TRUE(pinned(full_screen_allowed)) << after;
        EXPECT_GT(first.width, 0) << "no grab of the window " << after;
        bool moved = false;
        while (!moved && monotonic_seconds() < end) {
            pause_for(0.05);
            const Pixels next = grab_window(session.display, window);
            if (next.width != first.width) {
                // The size changed once more (the full-screen switch following the request).
                if (pinned(full_screen_allowed) && next.width == client_width()) first = next;
                continue;
            }
            moved = next.rgb != first.rgb;
        }
        int width = 0;
        int height = 0;
        window_client_size(session.display, window, &width, &height);
        EXPECT_TRUE(pinned(full_screen_allowed)) << width << " x " << height << " " << after;
        EXPECT_TRUE(moved) << "the picture stands still " << after;
    }
    // Waits until the window is shown or not, as wanted.
    void wait_until_viewable(bool wanted) {
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end && viewable() != wanted;
             pause_for(0.05)) {
        }
        EXPECT_EQ(viewable(), wanted);
    }
    bool kept_above() const {
        const Atom above = XInternAtom(session.display, "_NET_WM_STATE_ABOVE", False);
        for (long state : long_property(session.display, window, "_NET_WM_STATE", XA_ATOM))
            if (static_cast<Atom>(state) == above) return true;
        return false;
    }
    // The manager handles requests in order: once it has put the window above others and back, it
    // has handled every request sent before.
    void wait_for_the_manager() {
        // treeview_gl follows the manager's states (a full-screen or maximise request is its
        // full-screen switch), so "above" is no probe there: its sizes are awaited with deadlines.
        if (gl()) {
            pause_for(1.5);
            return;
        }
        for (const bool wanted : {true, false}) {
            wmctrl(wanted ? "-b add,above" : "-b remove,above");
            for (const double end = monotonic_seconds() + 30.0;
                 monotonic_seconds() < end && kept_above() != wanted; pause_for(0.02)) {
            }
            ASSERT_EQ(kept_above(), wanted) << "the manager does not answer";
        }
    }
};

TEST_P(Desktop, ManagerRequestsKeepTheSizeAndThePictureMoving) {
    expect_pinned_and_moving("at the start");
    wmctrl("-b add,fullscreen");
    wait_for_the_manager();
    expect_pinned_and_moving("after a full-screen request", true);
    wmctrl("-b remove,fullscreen");
    wait_for_the_manager();
    expect_pinned_and_moving("after the full-screen request's undo");
    wmctrl("-b add,maximized_vert,maximized_horz");
    wait_for_the_manager();
    expect_pinned_and_moving("after a maximise request", true);
    // The maximise's undo ends treeview_gl's full screen too.
    wmctrl("-b remove,maximized_vert,maximized_horz");
    wait_for_the_manager();
    expect_pinned_and_moving("after the maximise's undo");

    // Minimised and back: still drawing.
    ASSERT_EQ(
        std::system(("DISPLAY=" + session.display_name + " xdotool windowminimize " + std::to_string(window))
                        .c_str()),
        0);
    wait_until_viewable(false);
    ASSERT_EQ(std::system(("DISPLAY=" + session.display_name + " xdotool windowactivate --sync " +
                           std::to_string(window) + " >/dev/null 2>&1 || DISPLAY=" + session.display_name +
                           " xdotool windowmap " + std::to_string(window))
                              .c_str()),
              0);
    wait_until_viewable(true);
    // xfwm4 may give treeview_gl its full-screen state back with the restore (the host then follows it).
    expect_pinned_and_moving("after minimise and restore", true);

    // The decoration's close request: treeview_gl goes on, treeview_gdi ends with 0.
    send_close_request(session.display, window);
    if (gl()) {
        EXPECT_EQ(child_wait(&viewer, 1.5), -1) << "treeview_gl ended on a close request";
        send_key(session.display, window, XK_Escape);
    }
    const int status = child_wait(&viewer, 20.0);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << child_report(&viewer);
}

// What the window tells any window manager: a fixed size (minimum = maximum size hints) and, in
// the Motif hints that openbox and xfwm4 read, no resizing and maximising only with a maximise
// box (treeview_gl; it means the full-screen switch).
TEST_P(Desktop, AdvertisesItsFixedSize) {
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(session.display, window, &hints, &supplied));
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << hints.flags;
    EXPECT_EQ(hints.min_width, 1200);
    EXPECT_EQ(hints.min_height, 700);
    EXPECT_EQ(hints.max_width, 1200);
    EXPECT_EQ(hints.max_height, 700);

    const std::vector<long> words = long_property(session.display, window, "_MOTIF_WM_HINTS", 0);
    ASSERT_EQ(words.size(), 5u) << "no Motif hints";
    const long flags = words[0];
    const long functions = words[1];
    const long decorations = words[2];
    EXPECT_EQ(flags & 3, 3) << "functions and decorations given";
    EXPECT_EQ(functions & 2, 0) << "no resizing";
    EXPECT_EQ((functions & 16) != 0, gl()) << "maximising";
    EXPECT_EQ((decorations & 64) != 0, gl()) << "a maximise button";
    EXPECT_EQ(decorations & 4, 0) << "no resize handles";
    EXPECT_NE(functions & 32, 0) << "closing";
}

// On a screen barely larger than the window (1280 x 720 under openbox) the frame is centred and
// its title bar on the screen; what does not fit is at the bottom.
class SmallScreen : public Desktop {
protected:
    std::vector<std::string> server_args() const override {
        return {"-screen", "0", "1280x720x24", "+extension", "GLX"};
    }
};

TEST_P(SmallScreen, FrameCentredWithItsTitleBarOnScreen) {
    // The frame as the manager has it once it has placed the window and the host has centred it.
    long frame_left = 0;
    long frame_top = 0;
    long frame_right = 0;
    std::vector<long> extents;
    auto placed = [&] {
        Window child = 0;
        int x = 0;
        int y = 0;
        extents = long_property(session.display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (extents.size() != 4 ||
            !XTranslateCoordinates(session.display, window, DefaultRootWindow(session.display), 0, 0, &x, &y,
                                   &child))
            return false;
        frame_left = x - extents[0];
        frame_top = y - extents[2];
        frame_right = x + 1200 + extents[1];
        return frame_top >= 0 && frame_top <= 1 && frame_left >= 0 &&
               std::labs(frame_left - (1280 - frame_right)) <= 1;
    };
    for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end && !placed();
         pause_for(0.05)) {
    }
    ASSERT_EQ(extents.size(), 4u) << "no frame extents";
    EXPECT_GE(frame_top, 0) << "the title bar is off the screen";
    EXPECT_LE(frame_top, 1);
    EXPECT_GE(frame_left, 0);
    EXPECT_LE(std::labs(frame_left - (1280 - frame_right)), 1)
        << "not centred: " << frame_left << " left, " << 1280 - frame_right << " right";
}

INSTANTIATE_TEST_SUITE_P(Managers, SmallScreen, ::testing::Values(CASES[0], CASES[1]),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.desktop) + "_" + info.param.viewer->name;
                         });

INSTANTIATE_TEST_SUITE_P(Managers, Desktop, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.desktop) + "_" + info.param.viewer->name;
                         });

}  // namespace
