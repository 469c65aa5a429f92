// treeview_gl's full-screen switch on a display that offers the window's own mode (Xorg's dummy
// driver under openbox, xfwm4 or no window manager): Alt+Enter changes the mode to 1200 x 700
// with the window where the mode shows, twice brings the window back where it was, and Escape,
// Ctrl+C, SIGTERM or SIGHUP while full screen put the mode back before the process ends (by that
// signal), in the host's GDI mode too.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/xsession.h"

namespace {

bool mode_becomes(Display* display, const std::string& wanted, double timeout_seconds) {
    const double end = monotonic_seconds() + timeout_seconds;
    while (screen_mode(display) != wanted) {
        if (monotonic_seconds() > end) return false;
        pause_for(0.1);
    }
    return true;
}

struct ClientPlace {
    int x;
    int y;
    bool operator==(const ClientPlace&) const = default;
};

ClientPlace client_place(Display* display, Window window) {
    ClientPlace place = {-1, -1};
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &place.x, &place.y, &child);
    return place;
}

struct Manager {
    const char* name;
    std::vector<std::string> command;
};

const Manager OPENBOX = {"openbox", {"openbox", "--sm-disable"}};
const Manager NO_MANAGER = {"no_manager", {}};  // a bare X server, as in a kiosk
const Manager XFWM4 = {
    "xfwm4", {"dbus-launch", "--exit-with-session", "xfwm4", "--compositor=on", "--sm-client-disable"}};

void PrintTo(const Manager& manager, std::ostream* out) { *out << manager.name; }

class FullScreen : public ::testing::Test {
protected:
    XSession session = {};
    ChildProcess manager = {};
    ChildProcess viewer = {};
    Window window = 0;

    void start(const Manager& wm, const char* program = TREEVIEW_GL_PATH,
               const std::vector<std::string>& args = {}) {
        if (!wm.command.empty() && !program_on_path(wm.command[0]))
            GTEST_SKIP() << wm.command[0] << " is not installed";
        std::string why;
        if (!xsession_start_with_modes(&session, &why)) GTEST_SKIP() << why;
        ASSERT_EQ(screen_mode(session.display), "1920x1080");
        if (!wm.command.empty()) {
            const std::vector<std::string> args(wm.command.begin() + 1, wm.command.end());
            ASSERT_TRUE(child_start(&manager, wm.command[0], {"DISPLAY=" + session.display_name}, args));
            ASSERT_TRUE(manager_ready(session.display, 20.0)) << wm.name << ": " << child_report(&manager);
        }
        ASSERT_TRUE(child_start(&viewer, program,
                                {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                args));
        window = find_window_of(session.display, viewer.pid, 30.0);
        ASSERT_NE(window, 0u) << child_report(&viewer);
        pause_for(1.0);
    }
    void alt_enter() { send_key(session.display, window, XK_Return, {XK_Alt_L}); }
    void TearDown() override {
        child_kill(&viewer);
        child_kill(&manager);
        xsession_stop(&session);
    }
};

class SwitchTwice : public FullScreen, public ::testing::WithParamInterface<Manager> {};

TEST_P(SwitchTwice, ModeChangesAndTheWindowComesBackWhereItWas) {
    start(GetParam());
    if (IsSkipped() || HasFatalFailure()) return;
    const ClientPlace before = client_place(session.display, window);
    alt_enter();
    ASSERT_TRUE(mode_becomes(session.display, "1200x700", 10.0)) << screen_mode(session.display);
    pause_for(1.0);
    EXPECT_EQ(client_place(session.display, window), (ClientPlace{0, 0})) << "full screen, not at the origin";
    alt_enter();
    ASSERT_TRUE(mode_becomes(session.display, "1920x1080", 10.0)) << screen_mode(session.display);
    pause_for(1.0);
    const ClientPlace after = client_place(session.display, window);
    EXPECT_EQ(after, before) << "came back at " << after.x << "," << after.y << ", was at " << before.x << ","
                             << before.y;
    int width = 0;
    int height = 0;
    window_client_size(session.display, window, &width, &height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 700);
}

INSTANTIATE_TEST_SUITE_P(Managers, SwitchTwice, ::testing::Values(OPENBOX, XFWM4, NO_MANAGER),
                         [](const ::testing::TestParamInfo<Manager>& info) { return info.param.name; });

class EndingSignal : public FullScreen, public ::testing::WithParamInterface<int> {
protected:
    // Full screen through Alt+Enter, then the signal: the mode goes back, the process ends by it.
    void expect_mode_back_then_signal() {
        alt_enter();
        ASSERT_TRUE(mode_becomes(session.display, "1200x700", 10.0)) << screen_mode(session.display);
        pause_for(0.5);
        ASSERT_EQ(kill(viewer.pid, GetParam()), 0);
        const int status = child_wait(&viewer, 20.0);
        ASSERT_NE(status, -1) << "still running after the signal";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam())
            << "status " << status << ": " << child_report(&viewer);
        EXPECT_EQ(screen_mode(session.display), "1920x1080") << "the mode stayed changed";
    }
};

TEST_P(EndingSignal, PutsTheModeBackThenEndsAsTheSignal) {
    start(OPENBOX);
    if (IsSkipped() || HasFatalFailure()) return;
    expect_mode_back_then_signal();
}

// The host's GDI mode with full screen allowed (a program of gdi_host_end_tests): its window
// thread puts the mode back just as the OpenGL mode's frame loop does.
TEST_P(EndingSignal, GdiModePutsTheModeBackThenEndsAsTheSignal) {
    start(OPENBOX, TREEVIEW_GDI_HOST_PROGRAM, {"full-screen"});
    if (IsSkipped() || HasFatalFailure()) return;
    expect_mode_back_then_signal();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// Escape while full screen: the mode is back when the process has ended (which leaves its OpenGL
// context to the system instead of tearing it down).
TEST_F(FullScreen, EscapePutsTheModeBackAndEndsWithStatusZero) {
    start(NO_MANAGER);
    if (IsSkipped() || HasFatalFailure()) return;
    alt_enter();
    ASSERT_TRUE(mode_becomes(session.display, "1200x700", 10.0)) << screen_mode(session.display);
    pause_for(0.5);
    send_key(session.display, window, XK_Escape);
    const int status = child_wait(&viewer, 20.0);
    ASSERT_NE(status, -1) << "still running after Escape";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << child_stderr(&viewer);
    EXPECT_EQ(screen_mode(session.display), "1920x1080") << "the mode stayed changed";
}

}  // namespace
