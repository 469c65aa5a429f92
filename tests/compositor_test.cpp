// Both viewers natively (SDL_VIDEODRIVER=wayland) on the Wayland desktops users run, each
// compositor private to its test: sway (its headless backend with the pixman renderer, run as an
// unprivileged user, since it refuses root), KWin (nested in a private Xvfb, so that its output
// can be grabbed and XTest keys reach the focused client; read and driven through its scripting
// over D-Bus) and mutter (nested the same way; read from its output's pixels). What each checks,
// as the compositor itself reports it:
// - at open: 1200 x 700 and the size fixed (sway floats the window; KWin: not resizable, minimum
//   1200 x 700, treeview_gdi not maximisable);
// - a full screen the compositor forces: treeview_gdi goes back to 1200 x 700 where it was;
//   treeview_gl either scales its whole picture over the output with its aspect kept (its trunk
//   120 * 1080 / 700 = 185 px wide, at the bottom centre; 192 px would be a picture stretched to the
//   output's width) or goes back to 1200 x 700 where it was - never its picture in a corner; for
//   treeview_gl Alt+Enter then leaves and enters full screen under the same rule (on KWin the
//   rule is checked once KWin no longer asks the full screen of the window, or the window shows it:
//   KWin's state follows only the client's commit);
// - the ending key (a modifier first: a virtual keyboard appears on its first use, and a key
//   sent before the client has bound it is lost) ends it with status 0.
// sway is small and runs with every test run; KWin's and mutter's packages are large (about 300
// and 210 MB) and their cases run only with TREEVIEW_DESKTOPS=1 (./test.sh --desktops); they show
// as skipped otherwise.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/keysym.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/viewers.h"
#include "support/wayland_session.h"

namespace {

// Commands whose failure shows in what the compositor reports next (a key that never came, a
// script that printed nothing), so their own status is not needed.
void run_for_effect(const std::string& command) {
    if (std::system(command.c_str()) != 0) return;
}

constexpr int OUTPUT_WIDTH = 1920;
constexpr int OUTPUT_HEIGHT = 1080;

// The window as the compositor reports it; -1 where it reports nothing of the kind.
struct WindowState {
    bool found;
    int width;  // the client area
    int height;
    int floating;
    int full_screen;
    int resizable;
    int maximizable;
    int min_width;
    int min_height;
    int x = -1;  // the window's corner on the output (sway, KWin: its frame's; mutter: its picture's)
    int y = -1;
    // KWin: 0 while a full screen is asked of the window and not yet undone. Its full-screen state
    // follows only the client's commit, so right after a forced full screen the window reads as
    // before: the force is seen here.
    int movable = -1;
};

// One running compositor.
struct Desktop {
    std::string runtime;  // its private XDG_RUNTIME_DIR
    std::string socket;   // its Wayland socket there
    std::string ipc;      // sway's IPC socket; KWin's D-Bus address
    ChildProcess compositor;
    ChildProcess bus;
    XSession x;                  // KWin's host X server
    Window output;               // KWin's output window on it
    int scripts;                 // KWin scripts run so far
    uint32_t viewer_background;  // mutter's window is known by it, 0xRRGGBB
};

enum StartResult { STARTED, CANNOT_RUN_HERE, FAILED };

struct Compositor {
    const char* name;
    std::vector<std::string> programs;  // all on PATH, or the cases are skipped
    bool large;                         // runs only with TREEVIEW_DESKTOPS=1
    StartResult (*start)(Desktop*, std::string* why);
    WindowState (*state_of)(Desktop*, pid_t);
    bool (*force_full_screen)(Desktop*, pid_t);
    bool (*screenshot)(Desktop*, Pixels*);               // the whole output
    void (*press)(Desktop*, const char* key, bool alt);  // a key by its X keysym name
    bool (*tile)(Desktop*, pid_t) = nullptr;              // where the compositor tiles windows
};

bool wait_for_file(const std::string& path, double seconds) {
    struct stat info;
    for (const double end = monotonic_seconds() + seconds; monotonic_seconds() < end; pause_for(0.1))
        if (stat(path.c_str(), &info) == 0) return true;
    return stat(path.c_str(), &info) == 0;
}

std::string wayland_env_prefix(const Desktop* desktop) {
    return "XDG_RUNTIME_DIR=" + shell_word(desktop->runtime) +
           " WAYLAND_DISPLAY=" + shell_word(desktop->socket) + " ";
}

// ---- sway ---------------------------------------------------------------------------------------

const char SWAY_USER[] = "treeview-desktop";

StartResult sway_start(Desktop* desktop, std::string* why) {
    // 0700, as a runtime folder must be; as root sway runs as another user, who owns it.
    desktop->runtime = runtime_folder("treeview_sway", geteuid() == 0);
    if (desktop->runtime.empty()) return FAILED;
    const std::string config = desktop->runtime + "/config";
    std::ofstream(config) << "xwayland disable\noutput HEADLESS-1 resolution " << OUTPUT_WIDTH << "x"
                          << OUTPUT_HEIGHT << "\n";
    chmod(config.c_str(), 0644);
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + desktop->runtime,
                                          "HOME=" + desktop->runtime,
                                          "WLR_BACKENDS=headless",
                                          "WLR_LIBINPUT_NO_DEVICES=1",
                                          "WLR_RENDERER=pixman",
                                          "DISPLAY",
                                          "WAYLAND_DISPLAY",
                                          "SWAYSOCK"};
    const std::vector<std::string> sway = {"sway", "-c", config};
    bool started = false;
    if (geteuid() != 0) {
        started = child_start(&desktop->compositor, sway[0], env, {sway.begin() + 1, sway.end()});
    } else {
        // sway will not run as root: as a system user of its own, made once.
        const std::string make_user = std::string("id -u ") + SWAY_USER +
                                      " >/dev/null 2>&1 || useradd --system " +
                                      "--no-create-home --shell /usr/sbin/nologin " + SWAY_USER;
        const passwd* user = std::system(make_user.c_str()) == 0 ? getpwnam(SWAY_USER) : nullptr;
        if (user == nullptr) {
            *why =
                std::string("sway refuses to run as root, and the user ") + SWAY_USER + " could not be made";
            return CANNOT_RUN_HERE;
        }
        if (chown(desktop->runtime.c_str(), user->pw_uid, user->pw_gid) != 0) return FAILED;
        std::vector<std::string> args = {"--reuid=" + std::to_string(user->pw_uid),
                                         "--regid=" + std::to_string(user->pw_gid),
                                         "--clear-groups",
                                         "--pdeathsig",
                                         "KILL",
                                         "--"};
        args.insert(args.end(), sway.begin(), sway.end());
        started = child_start(&desktop->compositor, "setpriv", env, args);
    }
    for (const double end = monotonic_seconds() + 30.0; started && monotonic_seconds() < end;
         pause_for(0.1)) {
        desktop->socket = file_starting(desktop->runtime, "wayland-");
        const std::string ipc = file_starting(desktop->runtime, "sway-ipc.");
        if (!desktop->socket.empty() && !ipc.empty()) {
            desktop->ipc = desktop->runtime + "/" + ipc;
            return STARTED;
        }
        if (child_wait(&desktop->compositor, 0.0) != -1) break;
    }
    *why = "sway did not start: " + child_stderr(&desktop->compositor);
    return FAILED;
}

WindowState sway_state_of(Desktop* desktop, pid_t pid) {
    const std::string line = command_output(
        "swaymsg -s " + shell_word(desktop->ipc) +
        " -t get_tree | jq -r '.. | objects | select(.pid? == " + std::to_string(pid) +
        ") | \"\\(.type) \\(.window_rect.width) \\(.window_rect.height) \\(.fullscreen_mode) \\(.rect.x) "
        "\\(.rect.y)\"'");
    WindowState state = {false, 0, 0, -1, -1, -1, -1, -1, -1};
    std::istringstream in(line);
    std::string type;
    if (in >> type >> state.width >> state.height >> state.full_screen >> state.x >> state.y) {
        state.found = true;
        state.floating = type == "floating_con";
    }
    return state;
}

bool sway_force_full_screen(Desktop* desktop, pid_t pid) {
    return std::system(("swaymsg -s " + shell_word(desktop->ipc) + " '[pid=" + std::to_string(pid) +
                        "] fullscreen enable' >/dev/null")
                           .c_str()) == 0;
}

bool sway_tile(Desktop* desktop, pid_t pid) {
    return std::system(("swaymsg -s " + shell_word(desktop->ipc) + " '[pid=" + std::to_string(pid) +
                        "] floating disable' >/dev/null")
                           .c_str()) == 0;
}

bool sway_screenshot(Desktop* desktop, Pixels* pixels) {
    const std::string path = desktop->runtime + "/screen.png";
    unlink(path.c_str());
    RgbImage image = {};
    if (std::system((wayland_env_prefix(desktop) + "grim " + shell_word(path)).c_str()) != 0 ||
        !read_png(path, &image))
        return false;
    *pixels = {image.width, image.height, image.rgb};
    return true;
}

void sway_press(Desktop* desktop, const char* key, bool alt) {
    // wtype's keyboard is new on every run: a modifier goes first, and the key a moment later.
    std::string command = wayland_env_prefix(desktop) + "wtype -M shift -m shift -s 300 ";
    command += alt ? std::string("-M alt -k ") + key + " -m alt" : std::string("-k ") + key;
    run_for_effect(command + " >/dev/null 2>&1");
}

// ---- KWin ---------------------------------------------------------------------------------------

// Runs a script in KWin; what it prints (each line prefixed "js: ") is in KWin's standard error.
// Returns the lines the script printed after its own marker.
std::vector<std::string> kwin_script(Desktop* desktop, const std::string& body) {
    const std::string marker = "TREEVIEW" + std::to_string(++desktop->scripts);
    const std::string path = desktop->runtime + "/" + marker + ".js";
    std::ofstream(path) << "function say(text) { print('" << marker << " ' + text); }\n"
                        << body << "\nsay('end');\n";
    const std::string call = "DBUS_SESSION_BUS_ADDRESS=" + shell_word(desktop->ipc) +
                             " gdbus call --session --dest org.kde.KWin --object-path /Scripting --method "
                             "org.kde.kwin.Scripting.";
    const std::string quiet = " >/dev/null 2>&1";  // before KWin's scripting is up: refused
    run_for_effect(call + "loadScript " + shell_word(path) + " " + marker + quiet);
    run_for_effect(call + "start" + quiet);
    std::vector<std::string> lines;
    for (const double end = monotonic_seconds() + 10.0; monotonic_seconds() < end; pause_for(0.1)) {
        lines.clear();
        bool ended = false;
        std::istringstream log(child_stderr(&desktop->compositor));
        for (std::string line; std::getline(log, line);) {
            const size_t at = line.find(marker + " ");
            if (at == std::string::npos) continue;
            const std::string text = line.substr(at + marker.size() + 1);
            ended = ended || text == "end";
            if (!ended) lines.push_back(text);
        }
        if (ended) break;
    }
    run_for_effect(call + "unloadScript " + marker + quiet);
    return lines;
}

// What KWin and mutter nested in a private Xvfb both need first: a runtime folder, the socket's
// name, the X server and a session bus of their own.
bool nested_desktop_start(Desktop* desktop, const std::string& name, std::string* why) {
    desktop->runtime = runtime_folder("treeview_" + name);
    if (desktop->runtime.empty()) return false;
    desktop->socket = "treeview-" + name;
    if (!xsession_start(&desktop->x)) return false;
    const std::string bus = desktop->runtime + "/bus";
    desktop->ipc = "unix:path=" + bus;
    if (!child_start(&desktop->bus, "dbus-daemon", {},
                     {"--session", "--nofork", "--address=" + desktop->ipc}) ||
        !wait_for_file(bus, 10.0)) {
        *why = "its D-Bus did not start: " + child_stderr(&desktop->bus);
        return false;
    }
    return true;
}

StartResult kwin_start(Desktop* desktop, std::string* why) {
    if (!nested_desktop_start(desktop, "kwin", why)) return FAILED;
    // Debian's binary carries a file capability, which makes exec fail in a container; a copy
    // has none and, keeping its name, is still what KWin's Qt platform plugin expects.
    const std::string kwin = desktop->runtime + "/kwin_wayland";
    if (std::system(("cp \"$(command -v kwin_wayland)\" " + shell_word(kwin)).c_str()) != 0) return FAILED;
    if (!child_start(&desktop->compositor, kwin,
                     {"DISPLAY=" + desktop->x.display_name, "XDG_RUNTIME_DIR=" + desktop->runtime,
                      "DBUS_SESSION_BUS_ADDRESS=" + desktop->ipc, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                     {"--x11-display", desktop->x.display_name, "--socket", desktop->socket, "--width",
                      std::to_string(OUTPUT_WIDTH), "--height", std::to_string(OUTPUT_HEIGHT)})) {
        return FAILED;
    }
    for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.2)) {
        desktop->output = viewable_child_of_size(desktop->x.display, OUTPUT_WIDTH, OUTPUT_HEIGHT);
        if (desktop->output != 0 && wait_for_file(desktop->runtime + "/" + desktop->socket, 0.0) &&
            !kwin_script(desktop, "say('ready');").empty())
            return STARTED;
        if (child_wait(&desktop->compositor, 0.0) != -1) break;
    }
    *why = "KWin did not start: " + child_stderr(&desktop->compositor);
    return FAILED;
}

std::string kwin_window_loop(pid_t pid, const std::string& body) {
    return "var list = workspace.clientList();\nfor (var i = 0; i < list.length; i++) {\n    var w = "
           "list[i];\n"
           "    if (w.pid == " +
           std::to_string(pid) + ") { " + body + " }\n}";
}

WindowState kwin_state_of(Desktop* desktop, pid_t pid) {
    const std::vector<std::string> lines = kwin_script(
        desktop,
        kwin_window_loop(pid,
                         "say([w.bufferGeometry.width, w.bufferGeometry.height, w.fullScreen ? 1 : 0, "
                         "w.resizeable ? 1 : 0, w.maximizable ? 1 : 0, w.minSize.width, "
                         "w.minSize.height, w.frameGeometry.x, w.frameGeometry.y, w.moveable ? 1 : 0].join(' '));"));
    WindowState state = {false, 0, 0, -1, -1, -1, -1, -1, -1};
    if (lines.empty()) return state;
    std::istringstream in(lines[0]);
    state.found =
        static_cast<bool>(in >> state.width >> state.height >> state.full_screen >> state.resizable >>
                          state.maximizable >> state.min_width >> state.min_height >> state.x >> state.y >>
                          state.movable);
    return state;
}

bool kwin_force_full_screen(Desktop* desktop, pid_t pid) {
    return kwin_script(desktop, kwin_window_loop(pid, "w.fullScreen = true; say('done');")).size() == 1;
}

// KWin's or mutter's output window on their X server.
bool nested_screenshot(Desktop* desktop, Pixels* pixels) {
    *pixels = grab_window(desktop->x.display, desktop->output);
    return pixels->width == OUTPUT_WIDTH;
}

// XTest keys on the output window reach the focused client.
void nested_press(Desktop* desktop, const char* key, bool alt) {
    send_key(desktop->x.display, desktop->output, XK_Shift_L);
    pause_for(0.3);
    std::vector<unsigned long> held;
    if (alt) held.push_back(XK_Alt_L);
    send_key(desktop->x.display, desktop->output, XStringToKeysym(key), held);
}

// ---- mutter -------------------------------------------------------------------------------------
// Nested in a private Xvfb too. mutter has no interface that reads a window's state: it is read
// from the output's pixels, as the extent of the viewer's own background (long stretches of it
// across rows and down columns), which the title bar libdecor draws does not share.

StartResult mutter_start(Desktop* desktop, std::string* why) {
    if (!nested_desktop_start(desktop, "mutter", why)) return FAILED;
    // Its full-screen key (none by default), in a settings file of its own.
    const std::string settings = desktop->runtime + "/config/glib-2.0/settings";
    if (std::system(("mkdir -p " + shell_word(settings)).c_str()) != 0) return FAILED;
    std::ofstream(settings + "/keyfile")
        << "[org/gnome/desktop/wm/keybindings]\ntoggle-fullscreen=['<Super>f']\n";
    const std::string output = std::to_string(OUTPUT_WIDTH) + "x" + std::to_string(OUTPUT_HEIGHT);
    if (!child_start(
            &desktop->compositor, "mutter",
            {"DISPLAY=" + desktop->x.display_name, "XDG_RUNTIME_DIR=" + desktop->runtime,
             "DBUS_SESSION_BUS_ADDRESS=" + desktop->ipc, "XDG_CONFIG_HOME=" + desktop->runtime + "/config",
             "GSETTINGS_BACKEND=keyfile", "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + output, "WAYLAND_DISPLAY"},
            {"--nested", "--wayland", "--no-x11", "--wayland-display", desktop->socket})) {
        return FAILED;
    }
    for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.2)) {
        desktop->output = viewable_child_of_size(desktop->x.display, OUTPUT_WIDTH, OUTPUT_HEIGHT);
        if (desktop->output != 0 && wait_for_file(desktop->runtime + "/" + desktop->socket, 0.0))
            return STARTED;
        if (child_wait(&desktop->compositor, 0.0) != -1) break;
    }
    *why = "mutter did not start: " + child_stderr(&desktop->compositor);
    return FAILED;
}

// Stretches of at least this many background pixels in a row or a column are the window's.
constexpr int MUTTER_RUN = 100;

WindowState mutter_state_of(Desktop* desktop, pid_t) {
    WindowState state = {false, 0, 0, -1, -1, -1, -1, -1, -1};
    const Pixels screen = grab_window(desktop->x.display, desktop->output);
    if (screen.width != OUTPUT_WIDTH) return state;
    int left = screen.width;
    int right = -1;
    int top = screen.height;
    int bottom = -1;
    std::vector<int> down(static_cast<size_t>(screen.width), 0);  // runs down to the row before
    for (int y = 0; y <= screen.height; y++) {
        int across = 0;
        for (int x = 0; x <= screen.width; x++) {
            const bool ours =
                x < screen.width && y < screen.height && screen.at(x, y) == desktop->viewer_background;
            if (!ours && across >= MUTTER_RUN) {
                left = std::min(left, x - across);
                right = std::max(right, x - 1);
            }
            across = ours ? across + 1 : 0;
            if (x == screen.width) continue;
            if (!ours && down[x] >= MUTTER_RUN) {
                top = std::min(top, y - down[x]);
                bottom = std::max(bottom, y - 1);
            }
            down[x] = ours ? down[x] + 1 : 0;
        }
    }
    state.found = right >= left && bottom >= top;
    state.width = right - left + 1;
    state.height = bottom - top + 1;
    state.full_screen = state.width == screen.width && state.height == screen.height;
    state.x = left;
    state.y = top;
    return state;
}

// Its full-screen key (mutter makes no fixed-size window full screen; the key asks it anyway).
bool mutter_force_full_screen(Desktop* desktop, pid_t) {
    send_key(desktop->x.display, desktop->output, XK_f, {XK_Super_L});
    return true;
}

// ---- the cases ----------------------------------------------------------------------------------

const Compositor SWAY = {.name = "sway",
                         .programs = {"sway", "swaymsg", "jq", "grim", "wtype"},
                         .large = false,
                         .start = sway_start,
                         .state_of = sway_state_of,
                         .force_full_screen = sway_force_full_screen,
                         .screenshot = sway_screenshot,
                         .press = sway_press,
                         .tile = sway_tile};
const Compositor KWIN = {.name = "kwin",
                         .programs = {"kwin_wayland", "dbus-daemon", "gdbus"},
                         .large = true,
                         .start = kwin_start,
                         .state_of = kwin_state_of,
                         .force_full_screen = kwin_force_full_screen,
                         .screenshot = nested_screenshot,
                         .press = nested_press};
const Compositor MUTTER = {.name = "mutter",
                           .programs = {"mutter", "dbus-daemon"},
                           .large = true,
                           .start = mutter_start,
                           .state_of = mutter_state_of,
                           .force_full_screen = mutter_force_full_screen,
                           .screenshot = nested_screenshot,
                           .press = nested_press};

struct Case {
    const Compositor* compositor;
    const Viewer* viewer;
};

const Case CASES[] = {{&SWAY, &GL_VIEWER},  {&SWAY, &GDI_VIEWER},  {&KWIN, &GL_VIEWER},
                      {&KWIN, &GDI_VIEWER}, {&MUTTER, &GL_VIEWER}, {&MUTTER, &GDI_VIEWER}};

void PrintTo(const Case& c, std::ostream* out) { *out << c.compositor->name << "/" << c.viewer->name; }

bool desktops_wanted() {
    const char* wanted = std::getenv("TREEVIEW_DESKTOPS");
    return wanted != nullptr && std::strcmp(wanted, "1") == 0;
}

// The trunk's pixels in the output's bottom row: how many, and their mean column.
void trunk_in_bottom_row(const Pixels& screen, uint32_t trunk, int* count, int* centre) {
    long sum = 0;
    *count = 0;
    for (int x = 0; x < screen.width; x++) {
        if (screen.at(x, screen.height - 1) != trunk) continue;
        sum += x;
        ++*count;
    }
    *centre = *count > 0 ? static_cast<int>(sum / *count) : -1;
}

// The trunk's width at the bottom of the output, the picture scaled over it with its aspect kept.
constexpr int FULL_SCREEN_TRUNK = 185;

class Compositors : public ::testing::TestWithParam<Case> {
protected:
    Desktop desktop = {};
    ChildProcess viewer = {};
    int place_x = -1;  // where the compositor first showed the window at its own size
    int place_y = -1;
    const Compositor& compositor() const { return *GetParam().compositor; }
    const Viewer& shown() const { return *GetParam().viewer; }

    void SetUp() override {
        if (compositor().large && !desktops_wanted()) {
            GTEST_SKIP() << compositor().name
                         << " (a large install) runs with ./test.sh --desktops (TREEVIEW_DESKTOPS=1)";
        }
        for (const std::string& program : compositor().programs) {
            if (!program_on_path(program)) GTEST_SKIP() << program << " is not installed";
        }
        desktop.viewer_background = shown().background;
        std::string why;
        const StartResult started = compositor().start(&desktop, &why);
        if (started == CANNOT_RUN_HERE) GTEST_SKIP() << why;
        ASSERT_EQ(started, STARTED) << why;
        ASSERT_TRUE(viewer_start_on_wayland(&viewer, shown(), desktop.runtime, desktop.socket));
        WindowState state = {};
        for (const double end = monotonic_seconds() + 30.0; !state.found && monotonic_seconds() < end;
             pause_for(0.2)) {
            ASSERT_EQ(child_wait(&viewer, 0.0), -1) << "ended: " << child_stderr(&viewer);
            state = compositor().state_of(&desktop, viewer.pid);
        }
        ASSERT_TRUE(state.found) << compositor().name << " shows no window of " << shown().name;
        for (const double end = monotonic_seconds() + 30.0; !window_size_holds(state) && monotonic_seconds() < end;
             pause_for(0.1)) {
            state = compositor().state_of(&desktop, viewer.pid);
        }
        pause_for(0.5);  // placed, and drawn
        state = compositor().state_of(&desktop, viewer.pid);
        if (window_size_holds(state)) {
            place_x = state.x;
            place_y = state.y;
        }
    }
    bool at_place(const WindowState& state) const {
        return place_x == -1 || state.x == -1 || (std::abs(state.x - place_x) <= 2 && std::abs(state.y - place_y) <= 2);
    }
    void TearDown() override {
        child_kill(&viewer);
        child_kill(&desktop.compositor);
        child_kill(&desktop.bus);
        if (desktop.x.display != nullptr) xsession_stop(&desktop.x);
        std::error_code ignored;  // best effort: what is left, the next scratch folder made there removes
        if (!desktop.runtime.empty()) std::filesystem::remove_all(desktop.runtime, ignored);
    }

    // What expect_window_size and expect_full_screen_rule check, as one answer: the compositor and
    // the viewer may take a while to get there on a busy machine.
    bool window_size_holds(const WindowState& state) const {
        return state.found && state.width == 1200 && state.height == 700 && state.full_screen != 1 &&
               state.floating != 0 && state.resizable != 1 && state.movable != 0 && at_place(state) &&
               (state.min_width == -1 || (state.min_width == 1200 && state.min_height == 700)) &&
               (state.maximizable != 1 || shown().full_screen_switch);
    }
    bool full_screen_rule_holds() {
        const WindowState state = compositor().state_of(&desktop, viewer.pid);
        if (state.full_screen != 1) return window_size_holds(state);
        Pixels screen = {};
        if (!shown().full_screen_switch || !compositor().screenshot(&desktop, &screen) ||
            screen.width != OUTPUT_WIDTH)
            return false;
        int count = 0;
        int centre = 0;
        trunk_in_bottom_row(screen, shown().trunk, &count, &centre);
        return std::abs(count - FULL_SCREEN_TRUNK) <= 3 && std::abs(centre - OUTPUT_WIDTH / 2) <= 8;
    }
    void wait_for_full_screen_rule() {
        for (const double end = monotonic_seconds() + 30.0;
             monotonic_seconds() < end && !full_screen_rule_holds(); pause_for(0.1)) {
        }
    }
    // Alt+Enter until the window is full screen or not, as wanted; false when two presses, each
    // given 30 s (a switch takes several frames, each seconds long on a busy machine), did not make
    // it so. A virtual keyboard's key can be lost (wtype's keyboard is new on every run).
    bool alt_enter_makes_full_screen(bool full) {
        for (int press = 0; press < 2; press++) {
            compositor().press(&desktop, "Return", true);
            for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.1))
                if ((compositor().state_of(&desktop, viewer.pid).full_screen == 1) == full) return true;
        }
        return false;
    }

    // Back at its own size, fixed, not full screen.
    void expect_window_size(const char* when) {
        const WindowState state = compositor().state_of(&desktop, viewer.pid);
        ASSERT_TRUE(state.found) << when;
        EXPECT_EQ(state.width, 1200) << when;
        EXPECT_EQ(state.height, 700) << when;
        EXPECT_NE(state.full_screen, 1) << when;
        if (state.floating != -1) {
            EXPECT_EQ(state.floating, 1) << "tiled " << when;
        }
        if (state.resizable != -1) {
            EXPECT_EQ(state.resizable, 0) << when;
        }
        if (state.movable != -1) {
            EXPECT_EQ(state.movable, 1) << "a full screen still asked of it " << when;
        }
        if (state.min_width != -1) {
            EXPECT_EQ(state.min_width, 1200) << when;
            EXPECT_EQ(state.min_height, 700) << when;
        }
        if (state.maximizable != -1 && !shown().full_screen_switch) {
            EXPECT_EQ(state.maximizable, 0) << "a maximise action " << when;
        }
        EXPECT_TRUE(at_place(state)) << "at " << state.x << "," << state.y << ", not where it was at open ("
                                     << place_x << "," << place_y << ") " << when;
    }

    // Full screen only as the whole picture scaled over the output with its aspect kept (the trunk,
    // 120 px wide in the window, 185 px at the bottom centre of a 1920 x 1080 output), else the
    // window's own size where it was.
    void expect_full_screen_rule(const char* when) {
        const WindowState state = compositor().state_of(&desktop, viewer.pid);
        ASSERT_TRUE(state.found) << when;
        if (state.full_screen != 1) {
            expect_window_size(when);
            return;
        }
        EXPECT_TRUE(shown().full_screen_switch) << shown().name << " stays full screen " << when;
        Pixels screen = {};
        ASSERT_TRUE(compositor().screenshot(&desktop, &screen)) << "no screenshot " << when;
        ASSERT_EQ(screen.width, OUTPUT_WIDTH);
        int count = 0;
        int centre = 0;
        trunk_in_bottom_row(screen, shown().trunk, &count, &centre);
        EXPECT_NEAR(count, FULL_SCREEN_TRUNK, 3)
            << "the picture is not scaled over the output with its aspect kept " << when;
        EXPECT_NEAR(centre, OUTPUT_WIDTH / 2, 8) << "the picture is not centred " << when;
    }

    void expect_ends_on_its_key() {
        int status = -1;
        // Each press given long enough for a frame drawn full screen on a busy machine.
        for (int press = 0; press < 3 && status == -1; press++) {
            compositor().press(&desktop, shown().key, false);
            status = child_wait(&viewer, 20.0);
        }
        ASSERT_NE(status, -1) << shown().name << " did not end on its key; full screen "
                              << compositor().state_of(&desktop, viewer.pid).full_screen << "; "
                              << child_report(&viewer);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << child_stderr(&viewer);
    }
};

TEST_P(Compositors, FixedSizeFromTheStart) {
    for (const double end = monotonic_seconds() + 30.0;
         monotonic_seconds() < end && !window_size_holds(compositor().state_of(&desktop, viewer.pid));
         pause_for(0.1)) {
    }
    expect_window_size("at open");
}

TEST_P(Compositors, ForcedFullScreenKeepsTheRuleThenItsKeyEndsIt) {
    ASSERT_TRUE(compositor().force_full_screen(&desktop, viewer.pid));
    wait_for_full_screen_rule();
    expect_full_screen_rule("after a forced full screen");
    if (shown().full_screen_switch) {
        // Alt+Enter switches, each way, under the same rule.
        const bool was_full = compositor().state_of(&desktop, viewer.pid).full_screen == 1;
        EXPECT_TRUE(alt_enter_makes_full_screen(!was_full)) << "Alt+Enter changed nothing";
        wait_for_full_screen_rule();
        expect_full_screen_rule("after Alt+Enter");
        EXPECT_TRUE(alt_enter_makes_full_screen(was_full)) << "the second Alt+Enter changed nothing";
        wait_for_full_screen_rule();
        expect_full_screen_rule("after Alt+Enter twice");
    }
    expect_ends_on_its_key();
}

// Tiled beside another client (sway `floating disable`, a terminal opened after it): the window
// takes the tile's size and shows the whole picture scaled into it, its aspect kept (the trunk,
// 120 px wide in treeview_gl's picture and 100 in treeview_gdi's, scaled as the tile's width or
// height allows), not the 1200 x 700 surface cropped.
TEST_P(Compositors, TiledBesideAnotherClientShowsTheWholePicture) {
    if (compositor().tile == nullptr) GTEST_SKIP() << compositor().name << " tiles no window here";
    if (!program_on_path("weston-terminal")) GTEST_SKIP() << "weston-terminal is not installed";
    ASSERT_TRUE(compositor().tile(&desktop, viewer.pid));
    ChildProcess other = {};
    ASSERT_TRUE(child_start(&other, "weston-terminal",
                            {"DISPLAY", "XDG_RUNTIME_DIR=" + desktop.runtime, "WAYLAND_DISPLAY=" + desktop.socket}));
    WindowState state = {};
    int run = 0;
    int want = 0;
    const auto tiled_and_whole = [&] {
        state = compositor().state_of(&desktop, viewer.pid);
        Pixels screen = {};
        if (!state.found || state.width >= 1200 || !compositor().screenshot(&desktop, &screen)) return false;
        const double scale = std::min(state.width / 1200.0, state.height / 700.0);
        want = static_cast<int>(shown().trunk_width * scale + 0.5);
        run = 0;  // the longest run of the trunk's colour in any row
        for (int y = 0; y < screen.height; y++) {
            int here = 0;
            for (int x = 0; x < screen.width; x++) {
                here = screen.at(x, y) == shown().trunk ? here + 1 : 0;
                run = std::max(run, here);
            }
        }
        return std::abs(run - want) <= 2;
    };
    bool held = false;
    for (const double end = monotonic_seconds() + 30.0; !held && monotonic_seconds() < end; pause_for(0.2))
        held = tiled_and_whole();
    child_kill(&other);
    EXPECT_LT(state.width, 1200) << "not tiled beside the other client";
    EXPECT_TRUE(held) << "the trunk " << run << " px wide, not " << want << " (the picture scaled into the "
                      << state.width << " x " << state.height << " tile)";
    expect_ends_on_its_key();
}

INSTANTIATE_TEST_SUITE_P(Desktops, Compositors, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.compositor->name) + "_" + info.param.viewer->name;
                         });

}  // namespace
