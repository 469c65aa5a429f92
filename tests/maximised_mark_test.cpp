// A maximised state is treeview_gl's full-screen switch only from a window manager that offers a
// maximise. A tiler may mark a tiled window that fills its workspace maximised to describe its layout
// (i3 from 4.23): that is a tile, the picture fitted into it, the window's own size asked back, and
// no full-screen request. This test is the window manager, on a private Xvfb: it names its check
// window and the hints it supports on the root (with the maximise actions or without them), marks
// the viewer's window maximised itself, and, as a tiler, gives it a tile's size; it watches the
// requests the viewer sends the manager (client messages to the root) and knows they have all come
// once the viewer has answered two _NET_WM_PING in turn: SDL answers a ping as it reads its events,
// before the host handles those read with it, so the second answer follows the host's handling.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/viewers.h"

namespace {

struct Manager {
    const char* name;
    bool offers_maximise;  // _NET_WM_ACTION_MAXIMIZE_VERT and _HORZ among the hints it supports
};

const Manager MANAGERS[] = {
    {"offering_a_maximise", true},
    {"marking_its_layout", false},
};

void PrintTo(const Manager& manager, std::ostream* out) { *out << manager.name; }

class MaximisedState : public ::testing::TestWithParam<Manager> {
protected:
    XSession session = {};
    ChildProcess viewer = {};
    Window window = 0;
    Atom state = 0;
    Atom full_screen = 0;
    Atom protocols = 0;
    Atom ping = 0;
    long stamp = 0;
    int full_screen_requests = 0;  // _NET_WM_STATE add _NET_WM_STATE_FULLSCREEN from the viewer

    Atom atom(const char* name) { return XInternAtom(session.display, name, False); }

    void SetUp() override {
        if (!program_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xsession_start(&session));
        Display* display = session.display;
        const Window root = DefaultRootWindow(display);
        state = atom("_NET_WM_STATE");
        full_screen = atom("_NET_WM_STATE_FULLSCREEN");
        protocols = atom("WM_PROTOCOLS");
        ping = atom("_NET_WM_PING");
        // The manager's check window, naming itself, and the hints it supports.
        const Window check = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
        for (const Window named : {root, check})
            XChangeProperty(display, named, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        const char name[] = "scripted";
        XChangeProperty(display, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
        std::vector<long> supported = {static_cast<long>(atom("_NET_SUPPORTED")),
                                       static_cast<long>(atom("_NET_SUPPORTING_WM_CHECK")),
                                       static_cast<long>(state),
                                       static_cast<long>(full_screen),
                                       static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                                       static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ"))};
        if (GetParam().offers_maximise) {
            for (const char* action :
                 {"_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_MAXIMIZE_HORZ"})
                supported.push_back(static_cast<long>(atom(action)));
        }
        XChangeProperty(display, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported.data()),
                        static_cast<int>(supported.size()));
        XSelectInput(display, root, SubstructureNotifyMask);  // the requests clients send the manager
        XSync(display, False);
        ASSERT_TRUE(child_start(&viewer, GL_VIEWER.path,
                                {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        window = find_window_of(display, viewer.pid, 30.0);
        ASSERT_NE(window, 0u) << child_report(&viewer);
        ASSERT_TRUE(answered()) << "the viewer answers no ping " << child_report(&viewer);
    }
    void TearDown() override {
        child_kill(&viewer);
        if (session.display != nullptr) xsession_stop(&session);
    }

    // Reads what reached the root until the ping with this stamp is answered (or 20 s passed).
    bool ping_answered(long wanted) {
        const double end = monotonic_seconds() + 20.0;
        while (monotonic_seconds() < end) {
            while (XPending(session.display) > 0) {
                XEvent event;
                XNextEvent(session.display, &event);
                if (event.type != ClientMessage || event.xclient.format != 32) continue;
                const long* data = event.xclient.data.l;
                if (event.xclient.message_type == protocols && static_cast<Atom>(data[0]) == ping &&
                    data[1] == wanted)
                    return true;
                if (event.xclient.window == window && event.xclient.message_type == state && data[0] == 1 &&
                    (static_cast<Atom>(data[1]) == full_screen || static_cast<Atom>(data[2]) == full_screen))
                    full_screen_requests++;
            }
            pause_for(0.01);
        }
        return false;
    }
    // Two pings answered in turn: the viewer has handled every event it had before the first.
    bool answered() {
        for (int i = 0; i < 2; i++) {
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = ++stamp;
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(session.display, window, False, NoEventMask, &event);
            XFlush(session.display);
            if (!ping_answered(stamp)) return false;
        }
        return true;
    }
    void mark_maximised() {
        const long atoms[2] = {static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                               static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ"))};
        XChangeProperty(session.display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms), 2);
        XSync(session.display, False);
    }
    bool own_size() {
        int width = 0;
        int height = 0;
        window_client_size(session.display, window, &width, &height);
        return width == 1200 && height == 700;
    }
};

TEST_P(MaximisedState, IsTheSwitchOnlyWhereTheManagerOffersAMaximise) {
    ASSERT_EQ(full_screen_requests, 0) << "a full-screen request before any state";
    mark_maximised();
    if (GetParam().offers_maximise) {
        // A maximise: the maximise box's full screen, asked of the manager.
        const double end = monotonic_seconds() + 20.0;
        while (full_screen_requests == 0 && monotonic_seconds() < end) ASSERT_TRUE(answered());
        EXPECT_EQ(full_screen_requests, 1) << "the maximise did not ask for full screen";
    } else {
        // The mark alone, at the window's own size, then with a tile's size (i3's 1920 x 1062 alone).
        ASSERT_TRUE(answered());
        EXPECT_EQ(full_screen_requests, 0) << "the layout's mark asked for full screen";
        XMoveResizeWindow(session.display, window, 0, 0, 1920, 1062);
        XSync(session.display, False);
        double end = monotonic_seconds() + 20.0;
        while (!own_size() && monotonic_seconds() < end) pause_for(0.02);
        EXPECT_TRUE(own_size()) << "the window's own size was not asked back after the tile's";
        ASSERT_TRUE(answered());
        EXPECT_EQ(full_screen_requests, 0) << "the tile with the layout's mark asked for full screen";
    }
    ASSERT_EQ(child_wait(&viewer, 0.0), -1) << child_report(&viewer);
    send_key(session.display, window, XK_Escape);
    const int status = child_wait(&viewer, 20.0);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "Escape did not end it: " << ending_of(status) << " " << child_report(&viewer);
}

INSTANTIATE_TEST_SUITE_P(Managers, MaximisedState, ::testing::ValuesIn(MANAGERS),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
