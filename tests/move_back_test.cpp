// After a full-screen state the window cannot take (treeview_gdi has no maximise box), or a tile, it asks the
// manager to drop the state and goes back to its place. A manager that restores its own geometry
// as it drops the state has put the window back already; one that puts the client's corner where
// the frame's is asked (herbstluftwm) then moved it off by its frame's extents when the host's move
// came after the restore. This test is that window manager, on a private Xvfb, without frames: it
// maps what asks, grants every configure request literally (the client's corner where asked), names
// the frame's extents only after the map, sets the full-screen state at the window's own size, and
// handles the drop by restoring the window's geometry itself or not at all; or it tiles the window
// and floats it again at the drop, as herbstluftwm floats a tile (the host's move back then goes
// out with the own size, before the host has seen where the manager put it). Each of its steps
// waits until the viewer has answered two _NET_WM_PING in turn (SDL answers a ping as it reads its
// events, before the host handles those read with it), and the viewer's requests that came
// meanwhile are granted only after the restore has been handled: the host's answer to the restore
// is what decides.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xatom.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/viewers.h"

namespace {

struct Restore {
    const char* name;
    bool restores_geometry;  // the drop puts the window back where it was before
    bool tiles;              // a tile's size instead of the full-screen state: the size comes back first
};

const Restore RESTORES[] = {
    {"restoring_its_own_geometry", true, false},
    {"leaving_it_in_the_corner", false, false},
    {"floating_a_tile", true, true},
};

void PrintTo(const Restore& restore, std::ostream* out) { *out << restore.name; }

class MoveBack : public ::testing::TestWithParam<Restore> {
protected:
    XSession session = {};
    ChildProcess viewer = {};
    Window window = 0;
    Atom state = 0;
    Atom full_screen = 0;
    Atom extents = 0;
    Atom protocols = 0;
    Atom ping = 0;
    long stamp = 0;
    bool answered_stamp = false;
    bool hold_requests = false;                // configure requests wait (the restore is being handled)
    std::vector<XConfigureRequestEvent> held;  // in their order
    int before_x = 0;                          // the client's corner before the full screen
    int before_y = 0;
    bool dropped = false;  // the viewer asked to drop the full-screen state

    Atom atom(const char* name) { return XInternAtom(session.display, name, False); }

    void name_extents(long left, long right, long top, long bottom) {
        const long values[4] = {left, right, top, bottom};
        XChangeProperty(session.display, window, extents, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), 4);
    }
    void grant(const XConfigureRequestEvent& request) {
        XWindowChanges changes = {};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        XConfigureWindow(session.display, request.window,
                         static_cast<unsigned>(request.value_mask) & (CWX | CWY | CWWidth | CWHeight), &changes);
    }
    void handle(XEvent& event) {
        Display* display = session.display;
        switch (event.type) {
            case MapRequest: XMapWindow(display, event.xmaprequest.window); break;
            case ConfigureRequest:
                if (hold_requests) {
                    held.push_back(event.xconfigurerequest);
                } else {
                    grant(event.xconfigurerequest);
                }
                break;
            case ClientMessage: {
                const long* data = event.xclient.data.l;
                if (event.xclient.message_type == protocols && static_cast<Atom>(data[0]) == ping) {
                    answered_stamp = answered_stamp || data[1] == stamp;
                } else if (window != 0 && event.xclient.window == window && event.xclient.message_type == state &&
                           data[0] == 0 && static_cast<Atom>(data[1]) == full_screen && !dropped) {
                    // The drop: the state goes, the frame comes back, and the geometry where it restores it.
                    dropped = true;
                    XDeleteProperty(display, window, state);
                    name_extents(4, 4, 22, 4);
                    if (GetParam().restores_geometry)
                        XMoveResizeWindow(display, window, before_x, before_y, 1200, 700);
                    hold_requests = true;
                }
                break;
            }
            default: break;
        }
    }
    void pump() {
        while (XPending(session.display) > 0) {
            XEvent event;
            XNextEvent(session.display, &event);
            handle(event);
        }
        XFlush(session.display);
    }
    // Two pings answered in turn: the viewer has handled every event it had before the first.
    bool settled() {
        for (int i = 0; i < 2; i++) {
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = ++stamp;
            event.xclient.data.l[2] = static_cast<long>(window);
            answered_stamp = false;
            XSendEvent(session.display, window, False, NoEventMask, &event);
            XFlush(session.display);
            for (const double end = monotonic_seconds() + 20.0; !answered_stamp; pause_for(0.01)) {
                if (monotonic_seconds() > end) return false;
                pump();
            }
        }
        return true;
    }
    void client_corner(int* x, int* y) {
        Window child = 0;
        XTranslateCoordinates(session.display, window, DefaultRootWindow(session.display), 0, 0, x, y, &child);
    }

    void SetUp() override {
        if (!program_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xsession_start(&session));
        Display* display = session.display;
        const Window root = DefaultRootWindow(display);
        state = atom("_NET_WM_STATE");
        full_screen = atom("_NET_WM_STATE_FULLSCREEN");
        extents = atom("_NET_FRAME_EXTENTS");
        protocols = atom("WM_PROTOCOLS");
        ping = atom("_NET_WM_PING");
        const Window check = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
        for (const Window named : {root, check})
            XChangeProperty(display, named, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        const long supported[] = {static_cast<long>(atom("_NET_SUPPORTED")),
                                  static_cast<long>(atom("_NET_SUPPORTING_WM_CHECK")), static_cast<long>(state),
                                  static_cast<long>(full_screen), static_cast<long>(extents)};
        XChangeProperty(display, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(supported), 5);
        XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display, False);
        ASSERT_TRUE(child_start(&viewer, GDI_VIEWER.path,
                                {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        for (const double end = monotonic_seconds() + 30.0; window == 0 && monotonic_seconds() < end;
             pause_for(0.02)) {
            pump();
            window = find_window_of(display, viewer.pid, 0.0);
            ASSERT_EQ(child_wait(&viewer, 0.0), -1) << child_report(&viewer);
        }
        ASSERT_NE(window, 0u) << "no window mapped " << child_report(&viewer);
        ASSERT_TRUE(settled()) << "the viewer answers no ping " << child_report(&viewer);
    }
    void TearDown() override {
        child_kill(&viewer);
        if (session.display != nullptr) xsession_stop(&session);
    }
};

TEST_P(MoveBack, AfterARefusedStateOrTileTheWindowIsAtItsPlace) {
    Display* display = session.display;
    // The frame named after the map, then the window dragged by the user.
    name_extents(4, 4, 22, 4);
    ASSERT_TRUE(settled());
    XMoveWindow(display, window, 200, 150);
    ASSERT_TRUE(settled());
    client_corner(&before_x, &before_y);
    ASSERT_EQ(before_x, 200);
    ASSERT_EQ(before_y, 150);
    if (GetParam().tiles) {
        XMoveResizeWindow(display, window, 0, 0, 956, 1053);
    } else {
        // Full screen at its own size, in the corner without a frame.
        name_extents(0, 0, 0, 0);
        XMoveWindow(display, window, 0, 0);
        XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&full_screen), 1);
    }
    for (const double end = monotonic_seconds() + 20.0; !dropped && monotonic_seconds() < end; pause_for(0.01))
        pump();
    ASSERT_TRUE(dropped) << "the viewer did not ask to drop the manager's states";
    ASSERT_TRUE(settled());  // the restore handled
    hold_requests = false;
    for (const XConfigureRequestEvent& request : held) grant(request);
    held.clear();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(settled());  // and its answers to what it asked since
    int x = 0;
    int y = 0;
    client_corner(&x, &y);
    EXPECT_EQ(x, 200) << "not back at its place";
    EXPECT_EQ(y, 150) << "not back at its place";
    int width = 0;
    int height = 0;
    window_client_size(display, window, &width, &height);
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 700);
    ASSERT_EQ(child_wait(&viewer, 0.0), -1) << child_report(&viewer);
}

INSTANTIATE_TEST_SUITE_P(Managers, MoveBack, ::testing::ValuesIn(RESTORES),
                         [](const ::testing::TestParamInfo<Restore>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
