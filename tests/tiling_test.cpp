// The desktops' table: both viewers under the window managers users run (i3, herbstluftwm, xmonad,
// openbox, xfwm4 with its compositor on and off, fluxbox, icewm, marco, and openbox killed with its
// check window still named on the root) on a 1920 x 1080 Xvfb, and treeview_gl's full screen on a display
// without a 1200 x 700 mode (Xvfb, Xorg's dummy driver) and with one (the dummy driver given its
// modeline): rows desktop x viewer x action x server. The actions: full screen and its undo three
// times, maximise and its undo, tiled alone, tiled beside another client, tiled then full screen then
// undone then floating, sizes the manager forces, Alt+Enter twice. Each row checks the window's size
// and place (within 2 pixels, the title bar on the screen), that the whole picture is where the rule
// puts it: centred, 1:1 where it fits, scaled down (or, full screen, up) with its aspect kept, the rest
// of the window one plain colour, nothing stale; and at its end that the ending key still ends the
// viewer. The picture's reference is the viewer's own 1200 x 700 window before the action: the trunk
// square (the same in every frame: treeview_gl 540..660 x 580..700, treeview_gdi 550..650 x 600..700)
// and the background beside it. (The Wayland desktops' rows are in compositor_test.cpp and
// kiosk_test.cpp.)
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/viewers.h"
#include "support/xsession.h"

namespace {

enum class Request {
    FullScreenAndUndo,  // three times
    MaximiseAndUndo,
    TileAlone,
    TileBeside,
    TileFullScreenFloat,  // tiled, full screen, undone, floating again
    ASize,
    AltEnter,  // twice: full screen and back
};
// The X server: Xvfb (its one mode), or Xorg's dummy driver with or without a 1200 x 700 mode.
enum class Server { Xvfb, XorgWindowMode, XorgNoWindowMode };

struct Row {
    const char* desktop;  // "none": a bare X server
    const char* viewer;
    Request request;
    Server server = Server::Xvfb;
    int width = 800;  // ASize: the size the manager is asked to force
    int height = 600;
};

const char* request_name(Request request) {
    switch (request) {
        case Request::FullScreenAndUndo: return "full_screen_and_undo";
        case Request::MaximiseAndUndo: return "maximise_and_undo";
        case Request::TileFullScreenFloat: return "tile_full_screen_float";
        case Request::TileAlone: return "tile_alone";
        case Request::TileBeside: return "tile_beside";
        case Request::ASize: return "a_size";
        case Request::AltEnter: return "alt_enter";
    }
    return "";
}

const Row ROWS[] = {
    {"i3", "treeview_gl", Request::FullScreenAndUndo},
    {"i3", "treeview_gdi", Request::FullScreenAndUndo},
    {"i3", "treeview_gl", Request::TileAlone},
    {"i3", "treeview_gdi", Request::TileAlone},
    {"i3", "treeview_gl", Request::TileBeside},
    {"i3", "treeview_gdi", Request::TileBeside},
    {"i3", "treeview_gl", Request::TileFullScreenFloat},
    {"i3", "treeview_gdi", Request::TileFullScreenFloat},
    {"i3", "treeview_gl", Request::ASize},
    {"i3", "treeview_gdi", Request::ASize},
    {"i3", "treeview_gl", Request::ASize, Server::Xvfb, 960, 1080},
    {"i3", "treeview_gdi", Request::ASize, Server::Xvfb, 1600, 900},
    {"herbstluftwm", "treeview_gl", Request::FullScreenAndUndo},
    {"herbstluftwm", "treeview_gdi", Request::FullScreenAndUndo},
    {"herbstluftwm", "treeview_gl", Request::TileAlone},
    {"herbstluftwm", "treeview_gdi", Request::TileAlone},
    {"herbstluftwm", "treeview_gl", Request::TileBeside},
    {"herbstluftwm", "treeview_gdi", Request::TileBeside},
    {"herbstluftwm", "treeview_gl", Request::TileFullScreenFloat},
    {"herbstluftwm", "treeview_gdi", Request::TileFullScreenFloat},
    {"xmonad", "treeview_gl", Request::TileAlone},
    {"xmonad", "treeview_gdi", Request::TileAlone},
    {"xmonad", "treeview_gl", Request::TileBeside},
    {"xmonad", "treeview_gdi", Request::TileBeside},
    {"openbox", "treeview_gl", Request::FullScreenAndUndo},  // it keeps the fixed size, in the corner
    {"openbox", "treeview_gdi", Request::FullScreenAndUndo},
    {"openbox", "treeview_gl", Request::MaximiseAndUndo},
    {"openbox", "treeview_gdi", Request::MaximiseAndUndo},
    {"openbox", "treeview_gl", Request::ASize},
    {"openbox", "treeview_gdi", Request::ASize},
    {"openbox", "treeview_gl", Request::ASize, Server::Xvfb, 960, 1080},
    {"openbox", "treeview_gdi", Request::ASize, Server::Xvfb, 1600, 900},
    {"openbox", "treeview_gl", Request::AltEnter},
    {"xfwm4", "treeview_gl", Request::FullScreenAndUndo},
    {"xfwm4", "treeview_gdi", Request::FullScreenAndUndo},
    {"xfwm4", "treeview_gl", Request::MaximiseAndUndo},
    {"xfwm4", "treeview_gdi", Request::MaximiseAndUndo},
    {"xfwm4", "treeview_gl", Request::ASize},
    {"xfwm4", "treeview_gdi", Request::ASize, Server::Xvfb, 1600, 900},
    {"xfwm4", "treeview_gl", Request::AltEnter},
    {"xfwm4_without_compositor", "treeview_gl", Request::FullScreenAndUndo},
    {"xfwm4_without_compositor", "treeview_gdi", Request::FullScreenAndUndo},
    {"xfwm4_without_compositor", "treeview_gl", Request::MaximiseAndUndo},
    {"xfwm4_without_compositor", "treeview_gl", Request::AltEnter},
    {"fluxbox", "treeview_gl", Request::FullScreenAndUndo},
    {"fluxbox", "treeview_gdi", Request::FullScreenAndUndo},
    {"fluxbox", "treeview_gl", Request::MaximiseAndUndo},
    {"fluxbox", "treeview_gdi", Request::MaximiseAndUndo},
    {"fluxbox", "treeview_gl", Request::ASize},
    {"fluxbox", "treeview_gdi", Request::ASize},
    {"fluxbox", "treeview_gl", Request::ASize, Server::Xvfb, 960, 1080},
    {"fluxbox", "treeview_gl", Request::AltEnter},
    {"icewm", "treeview_gl", Request::FullScreenAndUndo},
    {"icewm", "treeview_gdi", Request::FullScreenAndUndo},
    {"icewm", "treeview_gl", Request::MaximiseAndUndo},
    {"icewm", "treeview_gdi", Request::MaximiseAndUndo},
    {"icewm", "treeview_gl", Request::ASize},
    {"icewm", "treeview_gdi", Request::ASize},
    {"icewm", "treeview_gdi", Request::ASize, Server::Xvfb, 1600, 900},
    {"icewm", "treeview_gl", Request::AltEnter},
    {"marco", "treeview_gl", Request::FullScreenAndUndo},
    {"marco", "treeview_gdi", Request::FullScreenAndUndo},
    {"marco", "treeview_gl", Request::MaximiseAndUndo},
    {"marco", "treeview_gdi", Request::MaximiseAndUndo},
    {"marco", "treeview_gl", Request::ASize},
    {"marco", "treeview_gdi", Request::ASize},
    {"marco", "treeview_gl", Request::ASize, Server::Xvfb, 960, 1080},
    {"marco", "treeview_gdi", Request::ASize, Server::Xvfb, 1600, 900},
    {"marco", "treeview_gl", Request::AltEnter},
    {"dead_openbox", "treeview_gl", Request::AltEnter},
    {"none", "treeview_gl", Request::AltEnter},
    {"i3", "treeview_gl", Request::AltEnter},
    {"none", "treeview_gl", Request::AltEnter, Server::XorgWindowMode},
    {"none", "treeview_gl", Request::AltEnter, Server::XorgNoWindowMode},
    {"i3", "treeview_gl", Request::AltEnter, Server::XorgWindowMode},
    {"i3", "treeview_gl", Request::AltEnter, Server::XorgNoWindowMode},
};

const char* server_suffix(Server server) {
    switch (server) {
        case Server::Xvfb: return "";
        case Server::XorgWindowMode: return "_on_xorg_with_its_mode";
        case Server::XorgNoWindowMode: return "_on_xorg_without_its_mode";
    }
    return "";
}

// A forced size other than the first one is named.
std::string size_suffix(const Row& row) {
    if (row.request != Request::ASize || (row.width == 800 && row.height == 600)) return "";
    return "_" + std::to_string(row.width) + "x" + std::to_string(row.height);
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.desktop << "/" << row.viewer << "/" << request_name(row.request) << size_suffix(row)
         << server_suffix(row.server);
}

struct Rect {
    int x, y, width, height;
};

// Where the rule puts the 1200 x 700 picture in a window of this size, in the test's own terms.
Rect expected_place(int width, int height, bool scale_up) {
    double scale = std::min(width / 1200.0, height / 700.0);
    if (!scale_up && scale > 1.0) scale = 1.0;
    const int w = static_cast<int>(std::lround(1200 * scale));
    const int h = static_cast<int>(std::lround(700 * scale));
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// A colour within `slack` per channel.
bool near(uint32_t a, uint32_t b, int slack) {
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > slack)
            return false;
    }
    return true;
}

std::string hex(uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "%06x", rgb);
    return text;
}

class Tiling : public ::testing::TestWithParam<Row> {
protected:
    XSession session = {};
    ChildProcess manager = {};
    ChildProcess viewer = {};
    ChildProcess other = {};
    Window window = 0;
    std::string scratch;  // i3's configuration
    uint32_t trunk = 0;       // the trunk square's colour in the viewer's own 1200 x 700 window
    uint32_t background = 0;  // the picture's background beside it
    int place_x = 0;          // the client area's corner before the request (managers change their
    int place_y = 0;          // frame's extents as they go: herbstluftwm after the map, fluxbox full screen)

    bool gl() const { return std::string(GetParam().viewer) == GL_VIEWER.name; }
    const Viewer& shown() const { return gl() ? GL_VIEWER : GDI_VIEWER; }
    bool manager_is(const char* name) const { return std::string(GetParam().desktop) == name; }
    uint32_t margin() const { return gl() ? 0x606060 : 0x000000; }  // docs/desktops.md
    // The trunk square's left, right and top edges in the picture.
    double trunk_left() const { return gl() ? 540 : 550; }
    double trunk_right() const { return gl() ? 660 : 650; }
    double trunk_top() const { return gl() ? 580 : 600; }

    void SetUp() override {
        const std::string desktop = GetParam().desktop;
        std::vector<std::string> command;
        if (desktop == "i3") {
            scratch = scratch_folder("treeview_i3");
            ASSERT_FALSE(scratch.empty());
            const std::string config = scratch + "/config";
            std::ofstream(config) << "# i3 config file (v4)\nfont pango:monospace 8\n";
            command = {"i3", "-c", config};
        } else if (desktop == "openbox" || desktop == "dead_openbox") {
            command = {"openbox", "--sm-disable"};
        } else if (desktop == "marco") {
            command = {"marco", "--sm-disable"};
        } else if (desktop == "xfwm4" || desktop == "xfwm4_without_compositor") {
            command = {"dbus-launch", "--exit-with-session", "xfwm4",
                       desktop == "xfwm4" ? "--compositor=on" : "--compositor=off", "--sm-client-disable"};
        } else if (desktop != "none") {
            command = {desktop};
        }
        const std::string manager_program =
            command.empty() ? std::string("xdotool") : command[0] == "dbus-launch" ? command[2] : command[0];
        for (const std::string& program : {manager_program, std::string("dbus-launch"), std::string("wmctrl"),
                                           std::string("xmessage")}) {
            if (!program_on_path(program)) GTEST_SKIP() << program << " is not installed";
        }
        if (GetParam().server == Server::Xvfb) {
            ASSERT_TRUE(xsession_start(&session));
        } else {
            std::string why;
            if (!xorg_dummy_available(&why)) GTEST_SKIP() << why;
            ASSERT_TRUE(
                xsession_start_with_modes(&session, &why, GetParam().server == Server::XorgWindowMode))
                << why;
            ASSERT_EQ(screen_mode(session.display), "1920x1080");
        }
        if (!command.empty()) {
            const std::vector<std::string> args(command.begin() + 1, command.end());
            ASSERT_TRUE(child_start(&manager, command[0], {"DISPLAY=" + session.display_name}, args));
            // xmonad names no EWMH check window; the others are ready once they do (SDL asks
            // for one as it starts, and without it takes the display as having no manager).
            ASSERT_TRUE(desktop == "xmonad" ? wait_for([&] { return root_redirected(); }, 20.0)
                                            : manager_ready(session.display, 20.0))
                << desktop << " did not start: " << child_report(&manager);
        }
        if (desktop == "dead_openbox") {
            // The manager dies; its check window goes with it, still named on the root, while
            // another client of the session (this test) keeps the server.
            child_kill(&manager);
            ASSERT_EQ(long_property(session.display, DefaultRootWindow(session.display),
                                    "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                          .size(),
                      1u);
        }
        ASSERT_TRUE(child_start(&viewer, shown().path,
                                {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        window = find_window_of(session.display, viewer.pid, 30.0);
        ASSERT_NE(window, 0u) << child_report(&viewer);
        XSelectInput(session.display, window, PropertyChangeMask);
        // Its own size, shown and placed: the references.
        ASSERT_TRUE(wait_for(
            [&] {
                const Pixels own = grab_window(session.display, window);
                if (own.width != 1200 || own.height != 700) return false;
                trunk = own.at(600, 660);
                background = own.at(static_cast<int>(trunk_left()) - 8, 692);
                return near(own.at(static_cast<int>(trunk_left()) + 8, 692), trunk, 0) &&
                       near(own.at(static_cast<int>(trunk_right()) - 8, static_cast<int>(trunk_top()) + 8),
                            trunk, 0) &&
                       !near(trunk, background, 40) && !near(trunk, 0, 40);
            },
            30.0))
            << "no picture in its own window " << child_report(&viewer);
        wait_viewer_passes("after the map");  // its centring, which the manager may follow with its own move
        Rect client = {};
        client_rect(&client);
        place_x = client.x;
        place_y = client.y;
    }
    void TearDown() override {
        child_kill(&other);
        child_kill(&viewer);
        child_kill(&manager);
        if (session.display != nullptr) xsession_stop(&session);
        std::error_code ignored;
        if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
    }

    // A manager has taken over the root window's structure (xmonad names no EWMH check window).
    bool root_redirected() {
        XWindowAttributes attributes = {};
        return XGetWindowAttributes(session.display, DefaultRootWindow(session.display), &attributes) &&
               (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }
    bool wait_for(const std::function<bool()>& done, double seconds) {
        const double end = monotonic_seconds() + seconds;
        while (!done()) {
            if (monotonic_seconds() > end) return false;
            pause_for(0.1);
        }
        return true;
    }
    void shell(const std::string& command) {
        const std::string line = "DISPLAY=" + session.display_name + " " + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    std::string id() const {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", window);
        return text;
    }
    void client_rect(Rect* rect) {
        Window child = 0;
        XTranslateCoordinates(session.display, window, DefaultRootWindow(session.display), 0, 0, &rect->x,
                              &rect->y, &child);
        window_client_size(session.display, window, &rect->width, &rect->height);
    }
    // The frame's corner: the client's less the extents the manager names (i3 and xmonad name none).
    // _NET_WM_STATE's changes on the viewer's window since the test began, counted from the
    // server's events: a state the manager sets and the host drops at once is counted though no
    // poll could see it.
    int state_changes = 0;
    int caption_changes = 0;
    void count_property_changes() {
        const Atom state = XInternAtom(session.display, "_NET_WM_STATE", False);
        const Atom caption = XInternAtom(session.display, "_NET_WM_NAME", False);
        XEvent event;
        while (XCheckTypedWindowEvent(session.display, window, PropertyNotify, &event)) {
            if (event.xproperty.atom == state) state_changes++;
            if (event.xproperty.atom == caption) caption_changes++;
        }
    }
    int count_state_changes() {
        count_property_changes();
        return state_changes;
    }
    // Two caption updates from now (the viewer rewrites it about once a second): the second made by
    // a pass of its loop that read the events sent before this call, as a user's next request comes.
    void wait_viewer_passes(const std::string& after) {
        count_property_changes();
        const int before = caption_changes;
        EXPECT_TRUE(wait_for(
            [&] {
                count_property_changes();
                return caption_changes >= before + 2;
            },
            30.0))
            << after << ": the viewer's caption was not updated twice (" << caption_changes - before << ")";
    }
    bool full_screen_state() {
        const Atom full_screen = XInternAtom(session.display, "_NET_WM_STATE_FULLSCREEN", False);
        for (long atom : long_property(session.display, window, "_NET_WM_STATE", XA_ATOM))
            if (static_cast<Atom>(atom) == full_screen) return true;
        return false;
    }
    void frame_place(int* x, int* y) {
        Rect client = {};
        client_rect(&client);
        const std::vector<long> extents =
            long_property(session.display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        *x = client.x - (extents.size() == 4 ? static_cast<int>(extents[0]) : 0);
        *y = client.y - (extents.size() == 4 ? static_cast<int>(extents[2]) : 0);
    }
    bool size_is(int width, int height) {
        Rect client = {};
        client_rect(&client);
        return client.width == width && client.height == height;
    }

    // Where the trunk's colour lies in the window, across the row and down the column through the
    // trunk's middle as expected: what a failure needs to tell a shifted picture from a stale one.
    std::string trunk_found(const Pixels& shown, const Rect& place) {
        const int x = std::min(place.x + static_cast<int>(600.5 * place.width / 1200.0), shown.width - 1);
        const int y = std::min(place.y + static_cast<int>(660.5 * place.height / 700.0), shown.height - 1);
        const auto span = [&](int count, const std::function<uint32_t(int)>& pixel) {
            int first = -1;
            int last = -1;
            for (int i = 0; i < count; i++) {
                if (!near(pixel(i), trunk, 12)) continue;
                if (first < 0) first = i;
                last = i;
            }
            return first < 0 ? std::string("none") : std::to_string(first) + "-" + std::to_string(last);
        };
        Rect client = {};
        client_rect(&client);
        return "the window at " + std::to_string(client.x) + "," + std::to_string(client.y) + " on the screen; " +
               "the trunk's colour in row " + std::to_string(y) + ": columns " +
               span(shown.width, [&](int i) { return shown.at(i, y); }) + ", in column " + std::to_string(x) +
               ": rows " + span(shown.height, [&](int i) { return shown.at(x, i); });
    }
    // The whole picture where the rule puts it in the window's present size, the rest the plain colour.
    bool picture_fitted(bool scale_up, std::string* why) {
        const Pixels shown = grab_window(session.display, window);
        if (shown.width <= 0) {
            *why = "no pixels";
            return false;
        }
        const Rect place = expected_place(shown.width, shown.height, scale_up);
        const auto at = [&](double px, double py) {
            const int x = place.x + static_cast<int>((px + 0.5) * place.width / 1200.0);
            const int y = place.y + static_cast<int>((py + 0.5) * place.height / 700.0);
            return shown.at(std::min(x, shown.width - 1), std::min(y, shown.height - 1));
        };
        struct Probe {
            double x, y;
            uint32_t want;
            const char* what;
        };
        const double left = trunk_left();
        const double right = trunk_right();
        const double top = trunk_top();
        const Probe probes[] = {
            {600, 660, trunk, "the trunk's middle"},
            {left + 8, 692, trunk, "the trunk's left foot"},
            {right - 8, 692, trunk, "the trunk's right foot"},
            {left + 8, top + 8, trunk, "the trunk's top left"},
            {left - 8, 692, background, "left of the trunk"},
            {right + 8, 692, background, "right of the trunk"},
            {4, 4, background, "the picture's top left"},
            {1195, 4, background, "the picture's top right"},
            {4, 695, background, "the picture's bottom left"},
            {1195, 695, background, "the picture's bottom right"},
        };
        for (const Probe& probe : probes) {
            const uint32_t got = at(probe.x, probe.y);
            if (!near(got, probe.want, 12)) {
                *why = std::string(probe.what) + " is " + hex(got) + ", not " + hex(probe.want) +
                       " (picture at " + std::to_string(place.x) + "," + std::to_string(place.y) + " " +
                       std::to_string(place.width) + "x" + std::to_string(place.height) + " of " +
                       std::to_string(shown.width) + "x" + std::to_string(shown.height) + "; " +
                       trunk_found(shown, place) + ")";
                return false;
            }
        }
        // Outside the picture (a pixel's rounding aside) every pixel is the plain colour: nothing stale.
        for (int y = 0; y < shown.height; y++) {
            for (int x = 0; x < shown.width; x++) {
                const bool inside = x >= place.x - 1 && x <= place.x + place.width && y >= place.y - 1 &&
                                    y <= place.y + place.height;
                if (!inside && shown.at(x, y) != margin()) {
                    *why = "(" + std::to_string(x) + ", " + std::to_string(y) + ") outside the picture is " +
                           hex(shown.at(x, y)) + ", not " + hex(margin());
                    return false;
                }
            }
        }
        return true;
    }
    void expect_picture_fitted(bool scale_up, const char* after) {
        std::string why;
        EXPECT_TRUE(wait_for([&] { return picture_fitted(scale_up, &why); }, 20.0)) << after << ": " << why;
    }
    // Back at its own size where it was, the title bar on the screen, the picture whole at 1:1.
    void expect_back_in_place(const char* after) {
        // i3 names no extents: its title bar (18 pixels here) is above the client area.
        const int title_bar = manager_is("i3") ? 18 : 0;
        Rect client = {};
        int frame_x = 0;
        int frame_y = 0;
        EXPECT_TRUE(wait_for(
            [&] {
                client_rect(&client);
                frame_place(&frame_x, &frame_y);
                return client.width == 1200 && client.height == 700 && std::abs(client.x - place_x) <= 2 &&
                       std::abs(client.y - place_y) <= 2 && frame_y - title_bar >= 0;
            },
            20.0))
            << after;
        EXPECT_EQ(client.width, 1200) << after;
        EXPECT_EQ(client.height, 700) << after;
        EXPECT_NEAR(client.x, place_x, 2) << after;
        EXPECT_NEAR(client.y, place_y, 2) << after;
        EXPECT_GE(frame_y - title_bar, 0) << after << ": the title bar is off the screen";
        expect_picture_fitted(false, after);
    }
    // The frame's extents (left, right, top, bottom) the manager names, 0 where it names none.
    std::vector<long> extents() {
        std::vector<long> named = long_property(session.display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (named.size() != 4) named = {0, 0, 0, 0};
        return named;
    }
    // Whether the frame, at the row's asked size, would stay on the screen where it is (before the
    // request).
    bool asked_size_fits_at_place() {
        int frame_x = 0;
        int frame_y = 0;
        frame_place(&frame_x, &frame_y);
        const std::vector<long> e = extents();
        return frame_x + GetParam().width + e[0] + e[1] <= 1920 && frame_y + GetParam().height + e[2] + e[3] <= 1080;
    }
    // openbox keeps the fixed size against a size it is asked for and moves the window to where a
    // frame of the asked size would stay on the screen: its own size there, the whole frame on the
    // screen, the picture whole at 1:1.
    void expect_moved_to_fit(const char* after) {
        Rect client = {};
        int frame_x = 0;
        int frame_y = 0;
        const auto on_screen = [&] {
            client_rect(&client);
            frame_place(&frame_x, &frame_y);
            const std::vector<long> e = extents();
            return frame_x >= 0 && frame_y >= 0 && frame_x + client.width + e[0] + e[1] <= 1920 &&
                   frame_y + client.height + e[2] + e[3] <= 1080;
        };
        EXPECT_TRUE(wait_for(
            [&] {
                return on_screen() && client.width == 1200 && client.height == 700 &&
                       (std::abs(client.x - place_x) > 2 || std::abs(client.y - place_y) > 2);
            },
            20.0))
            << after << ": not moved, or not whole on the screen: " << client.width << "x" << client.height
            << " at " << client.x << "," << client.y;
        pause_for(0.5);  // the host's answer to the move, if it had one
        EXPECT_TRUE(on_screen()) << after << ": the frame left the screen";
        EXPECT_EQ(client.width, 1200) << after;
        EXPECT_EQ(client.height, 700) << after;
        expect_picture_fitted(false, after);
    }
    // Under the manager's own size (tiled): not the window's, and the picture fitted into it.
    void expect_tiled(const char* after, const std::function<bool(const Rect&)>& tiled_size) {
        Rect client = {};
        ASSERT_TRUE(wait_for(
            [&] {
                client_rect(&client);
                return tiled_size(client);
            },
            20.0))
            << after << ": " << client.width << "x" << client.height;
        wait_viewer_passes(after);  // the host's own size asked back, and refused
        client_rect(&client);
        EXPECT_TRUE(tiled_size(client)) << after << ": " << client.width << "x" << client.height;
        expect_picture_fitted(false, after);
    }
    void tile() {
        if (manager_is("i3")) shell("i3-msg '[id=" + id() + "] floating disable'");
        if (manager_is("herbstluftwm")) shell("herbstclient attr clients." + id() + ".floating false");
        if (manager_is("xmonad")) send_key(session.display, window, XK_t, {XK_Alt_L});
    }
    void untile() {
        if (manager_is("i3")) shell("i3-msg '[id=" + id() + "] floating enable'");
        if (manager_is("herbstluftwm")) shell("herbstclient attr clients." + id() + ".floating true");
    }
    void alt_enter() { send_key(session.display, window, XK_Return, {XK_Alt_L}); }
    void full_screen_request(bool on) {
        if (manager_is("i3")) {
            shell("i3-msg '[id=" + id() + "] fullscreen " + (on ? "enable" : "disable") + "'");
        } else {
            shell("wmctrl -i -r " + id() + (on ? " -b add,fullscreen" : " -b remove,fullscreen"));
        }
    }
    // A request the maximise box stands for: treeview_gl's full screen, the whole output at its
    // mode, the picture scaled up to fit; treeview_gdi has none and stays as it was.
    void expect_full_screen_or_in_place(const char* after) {
        if (!gl()) {
            expect_back_in_place(after);
            return;
        }
        EXPECT_TRUE(wait_for([&] { return size_is(1920, 1080); }, 20.0)) << after << ": not full screen";
        expect_picture_fitted(true, after);
    }
};

TEST_P(Tiling, KeepsThePlaceAndShowsTheWholePicture) {
    const Request request = GetParam().request;
    const auto larger = [](const Rect& r) { return r.width > 1200 && r.height > 700; };
    const auto smaller = [](const Rect& r) { return r.width < 1200 || r.height < 700; };
    switch (request) {
        case Request::FullScreenAndUndo:
            // Moved first, as a user drags it: the place to come back to is the new one.
            if (manager_is("i3")) {
                shell("i3-msg '[id=" + id() + "] move position 200 150'");
            } else {
                shell("xdotool windowmove " + std::to_string(window) +
                      " 200 150");  // wmctrl -e sizes it too under fluxbox
            }
            ASSERT_TRUE(wait_for(
                [&] {
                    Rect client = {};
                    client_rect(&client);
                    if (std::abs(client.x - place_x) < 50) return false;
                    place_x = client.x;
                    place_y = client.y;
                    return true;
                },
                20.0))
                << "the window did not move";
            wait_viewer_passes("after the move");
            for (int cycle = 1; cycle <= 3; cycle++) {
                const std::string after = " (cycle " + std::to_string(cycle) + ")";
                const int changes_before = count_state_changes();
                full_screen_request(true);
                if (manager_is("marco")) {
                    // It offers no full screen to a window of a fixed size: no state, nothing changes.
                    pause_for(1.0);
                    EXPECT_EQ(count_state_changes(), changes_before) << "a state set" << after;
                    expect_back_in_place(("after the full-screen request it refused" + after).c_str());
                    full_screen_request(false);
                    expect_back_in_place(("after its undo" + after).c_str());
                    continue;
                }
                if (!gl()) {
                    // Before the manager acts the window is trivially in place: its full screen
                    // and the host's drop of it (two changes of the state) come first.
                    EXPECT_TRUE(wait_for(
                        [&] { return count_state_changes() >= changes_before + 2 && !full_screen_state(); },
                        20.0))
                        << "after the full-screen request" << after << ": the manager's full screen was not "
                        << "seen and dropped (" << state_changes - changes_before << " changes of the state)";
                }
                expect_full_screen_or_in_place(("after the full-screen request" + after).c_str());
                full_screen_request(false);
                expect_back_in_place(("after its undo" + after).c_str());
                wait_viewer_passes("after its undo" + after);
            }
            break;
        case Request::MaximiseAndUndo:
            shell("wmctrl -i -r " + id() + " -b add,maximized_vert,maximized_horz");
            if (manager_is("openbox") || manager_is("xfwm4") || manager_is("xfwm4_without_compositor") ||
                manager_is("marco")) {
                // They offer no maximise to a window of a fixed size: no state, nothing changes.
                wait_viewer_passes("after the maximise the manager refused");
                expect_back_in_place("after the maximise the manager refused");
            } else {
                expect_full_screen_or_in_place("after the maximise");
            }
            shell("wmctrl -i -r " + id() + " -b remove,maximized_vert,maximized_horz");
            expect_back_in_place("after its undo");
            break;
        case Request::TileAlone:
            tile();
            expect_tiled("tiled alone", larger);
            if (manager_is("xmonad")) break;  // it floats a window again only by the mouse
            untile();
            expect_back_in_place("floating again");
            break;
        case Request::TileBeside:
            tile();
            expect_tiled("tiled alone", larger);
            ASSERT_TRUE(
                child_start(&other, "xmessage", {"DISPLAY=" + session.display_name}, {"another window"}));
            expect_tiled("tiled beside another window", smaller);
            break;
        case Request::TileFullScreenFloat:
            tile();
            expect_tiled("tiled alone", larger);
            full_screen_request(true);
            if (gl()) {
                EXPECT_TRUE(wait_for([&] { return size_is(1920, 1080); }, 20.0)) << "not full screen";
                expect_picture_fitted(true, "full screen from the tile");
            } else {
                expect_tiled("full screen from the tile", larger);
            }
            full_screen_request(false);
            expect_tiled("tiled again after the full screen's undo", larger);
            untile();
            expect_back_in_place("floating again");
            break;
        case Request::ASize: {
            const bool moves_to_fit = manager_is("openbox") && !asked_size_fits_at_place();
            if (manager_is("i3")) {
                shell("i3-msg '[id=" + id() + "] resize set " + std::to_string(GetParam().width) + " " +
                      std::to_string(GetParam().height) + "'");
            } else {
                shell("wmctrl -i -r " + id() + " -e 0,-1,-1," + std::to_string(GetParam().width) + "," +
                      std::to_string(GetParam().height));
            }
            if (moves_to_fit) {
                expect_moved_to_fit("after a size request");
            } else {
                expect_back_in_place("after a size request");
            }
            break;
        }
        case Request::AltEnter: {
            // With a 1200 x 700 mode the display shows it and the window fills it; without one
            // the output keeps its own mode, covered by the window, the picture scaled up to fit.
            const bool window_mode = GetParam().server == Server::XorgWindowMode;
            const bool xorg = GetParam().server != Server::Xvfb;
            const int width = window_mode ? 1200 : 1920;
            const int height = window_mode ? 700 : 1080;
            alt_enter();
            if (window_mode) {
                EXPECT_TRUE(wait_for([&] { return screen_mode(session.display) == "1200x700"; }, 20.0))
                    << "the display mode is " << screen_mode(session.display);
            }
            Rect client = {};
            EXPECT_TRUE(wait_for(
                [&] {
                    client_rect(&client);
                    return client.x == 0 && client.y == 0 && client.width == width && client.height == height;
                },
                20.0))
                << "not full screen: " << client.width << "x" << client.height << " at " << client.x << ","
                << client.y;
            expect_picture_fitted(true, "full screen");
            if (xorg && !window_mode) {
                EXPECT_EQ(screen_mode(session.display), "1920x1080") << "the display mode changed";
            }
            alt_enter();
            if (xorg) {
                EXPECT_TRUE(wait_for([&] { return screen_mode(session.display) == "1920x1080"; }, 20.0))
                    << "the display mode stayed " << screen_mode(session.display);
            }
            expect_back_in_place("after Alt+Enter again");
            break;
        }
    }
    ASSERT_EQ(child_wait(&viewer, 0.0), -1) << child_report(&viewer);
    // The ending key still ends it: Escape for treeview_gl, any key for treeview_gdi.
    send_key(session.display, window, gl() ? XK_Escape : XK_space);
    const int status = child_wait(&viewer, 20.0);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the ending key did not end it: " << child_report(&viewer);
}

INSTANTIATE_TEST_SUITE_P(Desktops, Tiling, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.desktop) + "_" + info.param.viewer + "_" +
                                    request_name(info.param.request) + size_suffix(info.param) +
                                    server_suffix(info.param.server);
                         });

}  // namespace
