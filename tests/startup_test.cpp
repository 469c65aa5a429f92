// Both viewers' start-up where a desktop service is slow or half there: a session bus that never
// answers, a window manager that loses the window's map request or is only starting, and (GDI)
// no eventfd for its window thread. None may wait without limit: the window shows, or the program
// says in one line what failed and ends with status 1.
#include "support/viewer_window.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

XSession session;

namespace {

struct Program {
    const char* name;
    const char* path;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program PROGRAMS[] = {{"treeview_gl", TREEVIEW_GL_PATH}, {"treeview_gdi", TREEVIEW_GDI_PATH}};

// With a library preloaded the sanitizer's runtime is no longer the first one loaded.
const char* const SANITIZER_ENV = "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0";

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return window != 0 && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Waits until the window is viewable; false after timeout_seconds.
bool shown_within(Display* display, Window window, double timeout_seconds) {
    for (const double end = monotonic_seconds() + timeout_seconds; monotonic_seconds() < end; pause_for(0.02))
        if (viewable(display, window)) return true;
    return false;
}

// A caption with a frame count: "... FPS: 66".
bool counts_frames(const std::string& caption) {
    const size_t at = caption.find("FPS: ");
    return at != std::string::npos && at + 5 < caption.size() && caption[at + 5] >= '0' &&
           caption[at + 5] <= '9';
}

class StartUp : public ViewerWindow, public ::testing::WithParamInterface<Program> {
protected:
    const char* program() const override { return GetParam().path; }
    static std::vector<std::string> viewer_env() {
        return {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    }
};

// A socket that accepts connections (the kernel does, into its backlog) and never answers, as a
// bus daemon that is stopped.
TEST_P(StartUp, GoesOnWithoutASessionBusThatDoesNotAnswer) {
    char folder[] = "/tmp/treeview-deaf-bus-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/bus";
    const int deaf = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(deaf, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(deaf, 16), 0);
    const double started = monotonic_seconds();
    ASSERT_TRUE(child_start(&child, program(),
                            {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + path}));
    window = find_window_of(session.display, child.pid, 10.0);
    EXPECT_TRUE(shown_within(session.display, window, started + 10.0 - monotonic_seconds()))
        << child_report(&child);
    EXPECT_EQ(
        child_stderr(&child),
        std::string(GetParam().name) + ": the D-Bus session bus (unix:path=" + path +
            ") does not answer within 2 s; going on without it (the screen saver cannot be inhibited)\n");
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
    close(deaf);
    unlink(path.c_str());
    rmdir(folder);
}

// The test is the window manager: it loses the window's first map request (as a manager that is
// only starting can), or every one. The window shows once the map is asked for again; with no
// map at all the viewer still goes on: its caption counts frames.
struct Manager {
    Display* display;
    int map_requests;
};

bool become_manager(Manager* manager) {
    manager->display = XOpenDisplay(session.display_name.c_str());
    if (manager->display == nullptr) return false;
    static bool refused = false;
    refused = false;
    XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XSelectInput(manager->display, DefaultRootWindow(manager->display), SubstructureRedirectMask);
    XSync(manager->display, False);
    // Requests for a window that has just gone (the viewer ending) fail harmlessly from here on.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return !refused;
}

// Answers what the manager gets for a while: configure requests as asked, map requests after the
// first `lost` ones.
void manage_for(Manager* manager, int lost, double seconds) {
    for (const double end = monotonic_seconds() + seconds; monotonic_seconds() < end;) {
        if (XPending(manager->display) == 0) {
            pause_for(0.005);
            continue;
        }
        XEvent event;
        XNextEvent(manager->display, &event);
        if (event.type == MapRequest && ++manager->map_requests > lost) {
            XMapWindow(manager->display, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            const XConfigureRequestEvent& asked = event.xconfigurerequest;
            XWindowChanges changes = {asked.x,     asked.y,     asked.width, asked.height, asked.border_width,
                                      asked.above, asked.detail};
            XConfigureWindow(manager->display, asked.window, static_cast<unsigned>(asked.value_mask),
                             &changes);
        }
        XFlush(manager->display);
    }
}

TEST_P(StartUp, ShowsTheWindowWhenTheManagerLostTheFirstMapRequest) {
    Manager manager = {};
    ASSERT_TRUE(become_manager(&manager));
    const double started = monotonic_seconds();
    ASSERT_TRUE(child_start(&child, program(), viewer_env()));
    bool shown = false;
    while (!shown && monotonic_seconds() < started + 10.0) {
        manage_for(&manager, 1, 0.05);
        if (window == 0) window = find_window_of(session.display, child.pid, 0.0, false);
        shown = viewable(session.display, window);
    }
    EXPECT_TRUE(shown) << manager.map_requests << " map requests; " << child_report(&child);
    if (shown) send_key(session.display, window, XK_Escape);
    manage_for(&manager, 1, 0.2);
    XCloseDisplay(manager.display);
    if (shown) expect_exit_status(0);
}

TEST_P(StartUp, GoesOnWhenTheManagerNeverMapsTheWindow) {
    Manager manager = {};
    ASSERT_TRUE(become_manager(&manager));
    ASSERT_TRUE(child_start(&child, program(), viewer_env()));
    // The viewer's statistics reach the caption once its loop runs, past SDL's wait for the map.
    std::string caption;
    for (const double end = monotonic_seconds() + 20.0;
         monotonic_seconds() < end && !counts_frames(caption);) {
        manage_for(&manager, 1 << 30, 0.1);
        if (window == 0) window = find_window_of(session.display, child.pid, 0.0, false);
        if (window != 0) caption = window_caption(session.display, window);
    }
    XCloseDisplay(manager.display);
    EXPECT_TRUE(counts_frames(caption)) << "caption '" << caption << "'; " << manager.map_requests
                                        << " map requests; " << child_report(&child);
    EXPECT_FALSE(viewable(session.display, window));
}

// openbox started on a fresh server, the viewer as soon as the manager names its check window on
// the root (before it handles map requests): every round's window shows.
TEST_P(StartUp, ShowsTheWindowWhileTheManagerStarts) {
    if (!program_on_path("openbox")) GTEST_SKIP() << "openbox is not installed";
    constexpr int ROUNDS = 10;
    int shown = 0;
    std::string reports;
    for (int round = 0; round < ROUNDS; round++) {
        XSession own = {};
        ASSERT_TRUE(xsession_start(&own));
        ChildProcess manager = {};
        ChildProcess viewer = {};
        ASSERT_TRUE(child_start(&manager, "openbox", {"DISPLAY=" + own.display_name}, {"--sm-disable"}));
        for (const double end = monotonic_seconds() + 20.0;
             monotonic_seconds() < end &&
             long_property(own.display, DefaultRootWindow(own.display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                 .empty();
             pause_for(0.001)) {
        }
        ASSERT_TRUE(child_start(&viewer, program(),
                                {"DISPLAY=" + own.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                 "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        const Window found = find_window_of(own.display, viewer.pid, 10.0);
        if (shown_within(own.display, found, 10.0)) {
            shown++;
        } else {
            reports += "round " + std::to_string(round) + ": " + child_report(&viewer) + "\n";
        }
        child_kill(&viewer);
        child_kill(&manager);
        xsession_stop(&own);
    }
    EXPECT_EQ(shown, ROUNDS) << reports;
}

INSTANTIATE_TEST_SUITE_P(Viewers, StartUp, ::testing::ValuesIn(PROGRAMS),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.name);
                         });

// A GDI window thread without its eventfd would notice copies and the end only once a second.
TEST(GdiStartUp, SaysSoWhenThereIsNoEventfd) {
    const std::string text = expect_window_failure(
        TREEVIEW_GDI_PATH,
        {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
         "DBUS_SESSION_BUS_ADDRESS=disabled:", "LD_PRELOAD=" NO_EVENTFD_PATH, SANITIZER_ENV});
    EXPECT_EQ(text,
              "treeview_gdi: cannot open the window: no eventfd to wake the window's thread: Too many open "
              "files\n");
}

// ---- a manager that redecorates ----------------------------------------------------------------

// The test is an EWMH manager that frames without reparenting: it names the frame's extents and
// puts the client area where a frame with those extents at the asked place would have it (north-west
// gravity). A manager changing a state redecorates and moves the frame before it sets the state
// (fluxbox: extents 0, the frame at the corner, then the full-screen state): a move under other
// extents is not the window's new place. On the state, treeview_gdi (no full-screen switch) asks
// to drop it and moves back to its place: the centred one, not the corner. Deterministic: the
// move and the state reach the viewer in this order, the extents stay 0 from before the move on.
TEST(ManagerRedecorates, AMoveUnderOtherExtentsIsNotTakenAsTheWindowsPlace) {
    Manager manager = {};
    ASSERT_TRUE(become_manager(&manager));
    Display* d = manager.display;
    const Window root = DefaultRootWindow(d);
    const Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, root, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(d, check, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom extents_atom = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    long extents[4] = {4, 4, 24, 4};  // left, right, top, bottom
    const auto name_extents = [&](Window w) {
        XChangeProperty(d, w, extents_atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(extents), 4);
    };
    const Atom caption_atom = XInternAtom(d, "_NET_WM_NAME", False);
    int captions_set = 0;  // the viewer's caption updates seen, one a pass of its window thread at most
    Window client = 0;
    bool placed = false;  // a place asked since `asked` was cleared
    int asked_x = 0;
    int asked_y = 0;
    // Answers requests until `done` holds or 20 s pass.
    const auto manage_until = [&](auto done) {
        for (const double end = monotonic_seconds() + 20.0; monotonic_seconds() < end && !done();) {
            if (XPending(d) == 0) {
                pause_for(0.002);
                continue;
            }
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == MapRequest) {
                client = event.xmaprequest.window;
                XSelectInput(d, client, PropertyChangeMask);
                name_extents(client);
                XMapWindow(d, client);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& asked = event.xconfigurerequest;
                XWindowChanges changes = {asked.x + static_cast<int>(extents[0]),
                                          asked.y + static_cast<int>(extents[2]),
                                          asked.width,
                                          asked.height,
                                          0,
                                          asked.above,
                                          asked.detail};
                XConfigureWindow(d, asked.window, static_cast<unsigned>(asked.value_mask) & ~CWBorderWidth,
                                 &changes);
                if ((asked.value_mask & (CWX | CWY)) == (CWX | CWY)) {
                    placed = true;
                    asked_x = asked.x;
                    asked_y = asked.y;
                }
            } else if (event.type == PropertyNotify && event.xproperty.atom == caption_atom) {
                captions_set++;
            } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                       event.xclient.data.l[0] == 0 && client != 0) {
                XDeleteProperty(d, client, state);  // the state dropped, as asked
            }
            XFlush(d);
        }
    };
    ChildProcess child = {};
    ASSERT_TRUE(child_start(&child, TREEVIEW_GDI_PATH,
                            {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                             "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
    // Shown and centred on the 1920 x 1080 screen, frame included; running its loop.
    const int centre_x = (1920 - 1208) / 2;
    const int centre_y = (1080 - 728) / 2;
    std::string caption;
    manage_until([&] {
        if (client != 0) caption = window_caption(session.display, client);
        return placed && asked_x == centre_x && asked_y == centre_y && counts_frames(caption);
    });
    ASSERT_TRUE(placed && asked_x == centre_x && asked_y == centre_y && counts_frames(caption))
        << "asked (" << asked_x << ", " << asked_y << "), caption '" << caption
        << "': " << child_report(&child);
    // Redecorated for the state, moved to the corner, then the state once the viewer has met the move
    // (on a busy machine the state can come that late): two caption updates later, the second one
    // made by a pass of the window thread that read its events after the move was sent to it.
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    name_extents(client);
    XMoveWindow(d, client, 0, 0);
    XSync(d, False);
    captions_set = 0;
    manage_until([&] { return captions_set >= 2; });
    ASSERT_GE(captions_set, 2) << child_report(&child);
    const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(d, client, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&full), 1);
    XFlush(d);
    placed = false;
    manage_until([&] { return placed; });
    EXPECT_TRUE(placed) << child_report(&child);
    EXPECT_EQ(asked_x, centre_x) << "moved back to (" << asked_x << ", " << asked_y << ")";
    EXPECT_EQ(asked_y, centre_y) << "moved back to (" << asked_x << ", " << asked_y << ")";
    child_kill(&child);
    XCloseDisplay(d);
}

// ---- limits: threads, descriptors -------------------------------------------------------------

// The viewer started through sh, which applies `prelude` (a limit) and `redirections` to it.
bool start_through_shell(ChildProcess* child, const char* program, const std::string& prelude,
                         const std::string& redirections, const std::vector<std::string>& env) {
    return child_start(child, "/bin/sh", env, {"-c", prelude + "exec \"$0\" " + redirections, program});
}

int colour_count(const Pixels& pixels, uint32_t colour) {
    int count = 0;
    for (uint32_t pixel : pixels.rgb) count += pixel == colour;
    return count;
}

// The window shows and its caption counts frames within 20 s, and the tree's trunk (its base
// square's colour) is in the window; a message when not.
std::string shows_and_draws(ChildProcess* child, uint32_t trunk) {
    Window window = 0;
    std::string caption;
    for (const double end = monotonic_seconds() + 20.0; monotonic_seconds() < end; pause_for(0.05)) {
        if (child_wait(child, 0.0) != -1) return "it ended: " + child_report(child);
        if (window == 0) window = find_window_of(session.display, child->pid, 0.0);
        if (window == 0) continue;
        caption = window_caption(session.display, window);
        if (counts_frames(caption) && colour_count(grab_window(session.display, window), trunk) > 5000)
            return "";
    }
    return "no window that counts frames and shows the trunk within 20 s (caption '" + caption +
           "'): " + child_report(child);
}

struct Drawn {
    const char* name;
    const char* path;
    uint32_t trunk;
};
const Drawn GL_DRAWN = {"treeview_gl", TREEVIEW_GL_PATH, 0x900000};
const Drawn GDI_DRAWN = {"treeview_gdi", TREEVIEW_GDI_PATH, 0xDC2D00};

// A task limit (`ulimit -u` as a user, a systemd TasksMax, an address-space limit too small for
// a thread's stack) refuses the programs' own threads: a stand-in makes the chosen ones fail, as
// root too. Their starts, in order: treeview_gl the session and system bus probes; treeview_gdi
// the window thread, the two probes (inside it), the GDI layer's drawing thread.
TEST(StartUpWithoutThreads, GoesOnWithoutWhatIsNotNeededAndSaysWhyWhenTheWindowHasNone) {
    struct Row {
        const Drawn* viewer;
        const char* refused;  // TREEVIEW_NO_THREADS: empty for all
        const char* noted;    // the refusals the stand-in made
        const char* line;     // its only line; null: it shows and draws, saying nothing
    };
    const Row rows[] = {
        {&GL_DRAWN, "", "refused 1\nrefused 2\n", nullptr},      // the buses unchecked, as without libdbus
        {&GDI_DRAWN, "2,3", "refused 2\nrefused 3\n", nullptr},  // the same
        {&GDI_DRAWN, "4", "refused 4\n", nullptr},               // the drawing done on the viewer's thread
        {&GDI_DRAWN, "1", "refused 1\n",
         "treeview_gdi: cannot open the window: no thread for the window: Resource temporarily "
         "unavailable\n"},
    };
    const std::string log = temporary_folder() + "/treeview_no_threads_" + std::to_string(getpid());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.viewer->name) + " without threads '" + row.refused + "'");
        unlink(log.c_str());
        ChildProcess child = {};
        ASSERT_TRUE(
            child_start(&child, row.viewer->path,
                        {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", "LD_PRELOAD=" NO_THREADS_PATH,
                         std::string("TREEVIEW_NO_THREADS=") + row.refused, "TREEVIEW_NO_THREADS_LOG=" + log,
                         SANITIZER_ENV}));
        if (row.line == nullptr) {
            EXPECT_EQ(shows_and_draws(&child, row.viewer->trunk), "");
            EXPECT_EQ(child_stderr(&child), "");
        } else {
            const int status = child_wait(&child, 20.0);
            EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
                << child_report(&child);
            EXPECT_EQ(child_stderr(&child), row.line);
        }
        child_kill(&child);
        std::ifstream noted(log);
        std::stringstream text;
        text << noted.rdbuf();
        EXPECT_EQ(text.str(), row.noted);
    }
    unlink(log.c_str());
}

// Started with standard descriptors closed (`>&- 2>&-`), with the OpenGL driver's messages on:
// the display connection took descriptor 2 and the messages went into it, and the viewer waited
// for good with no window. Each shows and draws.
TEST(StartUpClosedDescriptors, ShowsAndDrawsWithAnyOfTheThreeClosed) {
    const char* const closings[] = {"2>&-", ">&- 2>&-", "<&- >&- 2>&-"};
    for (const Drawn* viewer : {&GL_DRAWN, &GDI_DRAWN}) {
        for (const char* closing : closings) {
            SCOPED_TRACE(std::string(viewer->name) + " " + closing);
            ChildProcess child = {};
            ASSERT_TRUE(
                start_through_shell(&child, viewer->path, "", closing,
                                    {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                     "DBUS_SESSION_BUS_ADDRESS=disabled:", "LIBGL_DEBUG=verbose"}));
            EXPECT_EQ(shows_and_draws(&child, viewer->trunk), "");
            child_kill(&child);
        }
    }
}

// Too few descriptors for the display connection (`ulimit -n 5`): the line names that cause.
TEST(StartUpFewDescriptors, TheLineSaysTooManyOpenFiles) {
    for (const Drawn* viewer : {&GL_DRAWN, &GDI_DRAWN}) {
        SCOPED_TRACE(viewer->name);
        ChildProcess child = {};
        ASSERT_TRUE(start_through_shell(&child, viewer->path, "ulimit -n 5; ", "",
                                        {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY",
                                         "SDL_VIDEODRIVER", "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        const int status = child_wait(&child, 20.0);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << child_report(&child);
        const std::string text = child_stderr(&child);
        const std::string start = std::string(viewer->name) + ": cannot open ";
        EXPECT_TRUE(text.rfind(start, 0) == 0 && text.find('\n') == text.size() - 1 &&
                    text.find(": Too many open files\n") != std::string::npos)
            << text;
        child_kill(&child);
    }
}

}  // namespace

int main(int argc, char** argv) { return xsession_test_main(argc, argv); }
