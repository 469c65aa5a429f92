// Both viewers on native Wayland (SDL_VIDEODRIVER=wayland, no DISPLAY) when the compositor goes
// away - killed while the viewer draws, or while it starts: each ends by itself with status 1 and
// the one line a lost X display gives ("NAME: the display SOCKET went away"; while it starts, a
// "cannot open" line instead where the compositor was gone before SDL's video came up), within
// seconds; never a hang or a crash. The compositors: weston (its X11 backend inside a private
// Xvfb, the pixman renderer) and sway (headless, pixman, as an unprivileged user when run as
// root, since it refuses root), each with a private runtime folder.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/xsession.h"

namespace {

struct Viewer {
    const char* name;
    const char* path;
    uint32_t trunk;  // the base square's colour, 0xRRGGBB: on the screen once it draws
};

const Viewer GL = {"treeview_gl", TREEVIEW_GL_PATH, 0x900000};
const Viewer GDI = {"treeview_gdi", TREEVIEW_GDI_PATH, 0xDC2D00};

enum Kind { WESTON, SWAY };

struct Case {
    const char* compositor;
    Kind kind;
    const Viewer* viewer;
};

const Case CASES[] = {
    {"weston", WESTON, &GL}, {"weston", WESTON, &GDI}, {"sway", SWAY, &GL}, {"sway", SWAY, &GDI}};

void PrintTo(const Case& c, std::ostream* out) { *out << c.compositor << "/" << c.viewer->name; }

// sway's user when the tests run as root (the desktop tests' own).
const char USER[] = "treeview-desktop";

std::string shell_word(const std::string& text) { return "'" + text + "'"; }

std::string file_starting(const std::string& dir, const std::string& prefix) {
    std::string found;
    DIR* d = opendir(dir.c_str());
    while (dirent* entry = d != nullptr && found.empty() ? readdir(d) : nullptr) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos) found = name;
    }
    if (d != nullptr) closedir(d);
    return found;
}

int colour_count(const RgbImage& image, uint32_t colour) {
    int count = 0;
    for (uint32_t pixel : image.rgb) count += pixel == colour;
    return count;
}

class WaylandLost : public ::testing::TestWithParam<Case> {
protected:
    XSession x = {};  // weston's host
    ChildProcess compositor = {};
    ChildProcess viewer = {};
    std::string runtime;
    std::string socket;
    std::vector<std::string> as_user;  // the command prefix that runs sway as USER

    const Viewer& shown() const { return *GetParam().viewer; }

    void SetUp() override {
        const std::vector<std::string> programs =
            GetParam().kind == WESTON ? std::vector<std::string>{"weston", "weston-screenshooter"}
                                      : std::vector<std::string>{"sway", "grim"};
        for (const std::string& program : programs)
            if (!program_on_path(program)) GTEST_SKIP() << program << " is not installed";
        if (GetParam().kind == SWAY && geteuid() == 0) {
            if (!program_on_path("setpriv")) GTEST_SKIP() << "setpriv is not installed";
            const std::string make_user =
                std::string("id -u ") + USER + " >/dev/null 2>&1 || useradd --system " +
                "--no-create-home --shell /usr/sbin/nologin " + USER + " 2>/dev/null";
            // Another test may make the same user at the same moment: whether it exists decides.
            const passwd* user = std::system(make_user.c_str()) >= 0 ? getpwnam(USER) : nullptr;
            if (user == nullptr)
                GTEST_SKIP() << "sway refuses root, and the user " << USER << " could not be made";
            as_user = {"--reuid=" + std::to_string(user->pw_uid),
                       "--regid=" + std::to_string(user->pw_gid),
                       "--clear-groups",
                       "--pdeathsig",
                       "KILL",
                       "--"};
        }
    }
    void TearDown() override {
        child_kill(&viewer);
        stop_compositor();
    }

    void start_compositor() {
        char dir[] = "/tmp/treeview_lost_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        runtime = dir;  // 0700, as a runtime folder must be
        if (GetParam().kind == WESTON) {
            ASSERT_TRUE(xsession_start(&x));
            socket = "treeview-lost";
            ASSERT_TRUE(
                child_start(&compositor, "weston",
                            {"DISPLAY=" + x.display_name, "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY"},
                            {"--backend=x11-backend.so", "--socket=" + socket, "--width=1600", "--height=900",
                             "--use-pixman", "--debug"}));
            struct stat info;
            for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.1)) {
                ASSERT_EQ(child_wait(&compositor, 0.0), -1) << "weston ended: " << child_report(&compositor);
                if (stat((runtime + "/" + socket).c_str(), &info) == 0 &&
                    viewable_child_of_size(x.display, 1600, 900) != 0)
                    return;
            }
            FAIL() << "weston did not start: " << child_report(&compositor);
        }
        const std::string config = runtime + "/config";
        std::ofstream(config) << "xwayland disable\noutput HEADLESS-1 resolution 1920x1080\n";
        chmod(config.c_str(), 0644);
        if (!as_user.empty()) {
            ASSERT_EQ(chown(dir, getpwnam(USER)->pw_uid, getpwnam(USER)->pw_gid), 0);
        }
        std::vector<std::string> args = as_user;  // setpriv's, then sway itself
        if (!as_user.empty()) args.push_back("sway");
        args.insert(args.end(), {"-c", config});
        ASSERT_TRUE(child_start(
            &compositor, as_user.empty() ? "sway" : "setpriv",
            {"XDG_RUNTIME_DIR=" + runtime, "HOME=" + runtime, "WLR_BACKENDS=headless",
             "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"},
            args));
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.1)) {
            ASSERT_EQ(child_wait(&compositor, 0.0), -1) << "sway ended: " << child_report(&compositor);
            socket = file_starting(runtime, "wayland-");
            if (!socket.empty() && !file_starting(runtime, "sway-ipc.").empty()) return;
        }
        FAIL() << "sway did not start: " << child_report(&compositor);
    }
    void stop_compositor() {
        child_kill(&compositor);
        if (x.display != nullptr) xsession_stop(&x);
        x = {};
        std::error_code ignored;
        if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
        runtime.clear();
    }

    void start_viewer(const std::vector<std::string>& before = {},
                      const std::vector<std::string>& more_env = {}) {
        std::vector<std::string> args = before;
        args.push_back(shown().path);
        const std::string program = args.front();
        args.erase(args.begin());
        std::vector<std::string> env = {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + socket,
                                        "SDL_VIDEODRIVER=wayland", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
        env.insert(env.end(), more_env.begin(), more_env.end());
        ASSERT_TRUE(child_start(&viewer, program, env, args));
    }

    // Waits until the viewer's trunk is on the screen; false (a failure said) when it ended or 30 s passed.
    bool drawn_within_30_s() {
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.3)) {
            if (child_wait(&viewer, 0.0) != -1) {
                ADD_FAILURE() << "ended: " << child_report(&viewer);
                return false;
            }
            if (colour_count(screenshot(), shown().trunk) > 5000) return true;
        }
        ADD_FAILURE() << "the trunk is not on the screen after 30 s: " << child_report(&viewer);
        return false;
    }

    // The whole output as the compositor shows it.
    RgbImage screenshot() {
        const std::string path = runtime + "/shot.png";
        unlink(path.c_str());
        const std::string env =
            "XDG_RUNTIME_DIR=" + shell_word(runtime) + " WAYLAND_DISPLAY=" + shell_word(socket);
        RgbImage image = {};
        if (GetParam().kind == WESTON) {
            // weston-screenshooter writes its picture into its working folder, under a name of its own.
            const std::string shots = runtime + "/shots";
            std::error_code ignored;
            std::filesystem::create_directory(shots, ignored);
            const std::string command =
                "cd " + shell_word(shots) + " && " + env + " weston-screenshooter >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) {
                for (const auto& shot : std::filesystem::directory_iterator(shots, ignored))
                    if (shot.path().extension() == ".png") read_png(shot.path().string(), &image);
            }
            std::filesystem::remove_all(shots, ignored);
            return image;
        }
        if (std::system((env + " grim " + shell_word(path) + " 2>/dev/null").c_str()) == 0)
            read_png(path, &image);
        return image;
    }

    // Its status, having ended by itself; its standard error ends with the lost compositor's line
    // (or, where `may_not_open`, with its "cannot open" line), which is its only line.
    void expect_lost_line(int status, bool may_not_open) {
        const std::string text = child_stderr(&viewer);
        ASSERT_TRUE(WIFEXITED(status))
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "status " + std::to_string(status))
            << ": " << text;
        EXPECT_EQ(WEXITSTATUS(status), 1) << text;
        // Lines before it may be libdecor's (its plugin gives up on a compositor gone meanwhile).
        const size_t last_start = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2) + 1;
        const std::string last = text.substr(last_start);
        const std::string name = shown().name;
        const std::string lost = name + ": the display " + socket + " went away\n";
        EXPECT_TRUE((last == lost || (may_not_open && last.rfind(name + ": cannot open ", 0) == 0)) &&
                    text.find(name + ": ") == last_start)
            << text;
    }
};

// Killed once the viewer's tree is on the screen. The viewer notices on its own thread, not at its
// next frame: five seconds is far beyond it even on a full machine; a hang shows at twenty.
TEST_P(WaylandLost, EndsWithStatusOneWhenTheCompositorGoesAway) {
    start_compositor();
    if (HasFatalFailure()) return;
    start_viewer();
    bool drawn = false;
    for (const double end = monotonic_seconds() + 30.0; !drawn && monotonic_seconds() < end; pause_for(0.3)) {
        ASSERT_EQ(child_wait(&viewer, 0.0), -1) << "ended: " << child_report(&viewer);
        drawn = colour_count(screenshot(), shown().trunk) > 5000;
    }
    ASSERT_TRUE(drawn) << "the trunk is not on the screen after 30 s: " << child_report(&viewer);
    child_kill(&compositor);
    const double gone = monotonic_seconds();
    const int status = child_wait(&viewer, 20.0);
    const double took = monotonic_seconds() - gone;
    ASSERT_NE(status, -1) << "still running 20 s after the compositor went away: " << child_report(&viewer);
    expect_lost_line(status, false);
    EXPECT_LT(took, 5.0);
    std::cout << shown().name << " on " << GetParam().compositor << ": ended " << took
              << " s after the compositor was killed\n";
}

// Killed 10 to 310 ms after the viewer's start, a compositor of its own each time: inside SDL's
// video start, while the OpenGL driver or the renderer starts, while the window is shown (SDL
// waits there for the compositor's first configure). Every run ends by itself with status 1.
TEST_P(WaylandLost, EndsWithStatusOneWhenTheCompositorGoesAwayWhileItStarts) {
    const std::string cores = two_cores();
    constexpr int RUNS = 6;
    for (int run = 0; run < RUNS; run++) {
        const int delay_ms = 10 + run * 300 / (RUNS - 1);
        SCOPED_TRACE("run " + std::to_string(run) + ", the compositor killed " + std::to_string(delay_ms) +
                     " ms after the start");
        start_compositor();
        if (HasFatalFailure()) return;
        start_viewer({"taskset", "-c", cores});
        pause_for(delay_ms * 0.001);
        child_kill(&compositor);
        const int status = child_wait(&viewer, 30.0);
        ASSERT_NE(status, -1) << "still running 30 s after the compositor went away: "
                              << child_report(&viewer);
        expect_lost_line(status, true);
        if (HasFatalFailure()) return;
        child_kill(&viewer);
        stop_compositor();
    }
}

// The fault Mesa 25's EGL makes in the buffer swap on a broken connection (Debian 13), made to
// come before the host's own watch notices (a stand-in): the fault handler, kept for the whole run
// on Wayland, takes it as the loss it is.
TEST_P(WaylandLost, EndsWithStatusOneWhenTheDriverFaultsOnTheBrokenConnectionFirst) {
    start_compositor();
    if (HasFatalFailure()) return;
    start_viewer({}, {"LD_PRELOAD=" WAYLAND_SWAP_FAULT_PATH});
    if (!drawn_within_30_s()) return;
    child_kill(&compositor);
    const int status = child_wait(&viewer, 20.0);
    ASSERT_NE(status, -1) << "still running 20 s after the compositor went away: " << child_report(&viewer);
    expect_lost_line(status, false);
}

// A SIGSEGV sent with kill is no fault of the program's: the first one ends it, by that signal,
// as it does without a compositor's connection to watch (the kept handler swallowed it once).
TEST_P(WaylandLost, ASentSegvEndsItAtOnce) {
    start_compositor();
    if (HasFatalFailure()) return;
    start_viewer();
    if (!drawn_within_30_s()) return;
    ASSERT_EQ(kill(viewer.pid, SIGSEGV), 0);
    const int status = child_wait(&viewer, 10.0);
    ASSERT_NE(status, -1) << "still running 10 s after one SIGSEGV: " << child_report(&viewer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
        << status << ": " << child_report(&viewer);
}

// No thread for the watch on the compositor's connection (a task limit; a stand-in refuses it, the
// program's third start in either viewer after its bus probes): it draws, saying so once.
TEST_P(WaylandLost, WithoutAThreadForTheWatchItDrawsAndSaysSoOnce) {
    start_compositor();
    if (HasFatalFailure()) return;
    const bool gdi = GetParam().viewer == &GDI;  // its window thread is its first start
    start_viewer({},
                 {"LD_PRELOAD=" NO_THREADS_PATH, std::string("TREEVIEW_NO_THREADS=") + (gdi ? "4" : "3")});
    if (!drawn_within_30_s()) return;
    // Lines before it may be libdecor's.
    const std::string text = child_stderr(&viewer);
    const std::string line =
        std::string(shown().name) +
        ": the connection to the compositor is not watched (no thread: Resource temporarily "
        "unavailable); going on\n";
    const size_t at = text.find(shown().name + std::string(": "));
    EXPECT_TRUE(at != std::string::npos && text.substr(at) == line) << text;
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandLost, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.compositor) + "_" + info.param.viewer->name;
                         });

// weston's headless backend offers no seat (no wl_seat: neither keyboard nor pointer); SDL 2.26
// faulted in its video start there. Each viewer says so in its one line, status 1.
TEST(WaylandWithoutSeat, EachViewerSaysSoAndEndsWithStatusOne) {
    if (!program_on_path("weston")) GTEST_SKIP() << "weston is not installed";
    char dir[] = "/tmp/treeview_seatless_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string runtime = dir;
    const std::string socket = "treeview-seatless";
    ChildProcess compositor = {};
    ASSERT_TRUE(child_start(&compositor, "weston",
                            {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY"},
                            {"--backend=headless-backend.so", "--socket=" + socket}));
    struct stat info;
    for (const double end = monotonic_seconds() + 30.0;
         monotonic_seconds() < end && stat((runtime + "/" + socket).c_str(), &info) != 0; pause_for(0.05)) {
    }
    ASSERT_EQ(child_wait(&compositor, 0.0), -1) << "weston ended: " << child_report(&compositor);
    struct Row {
        const Viewer* viewer;
        const char* what;
    };
    for (const Row& row : {Row{&GL, "an OpenGL window"}, Row{&GDI, "the window"}}) {
        SCOPED_TRACE(row.viewer->name);
        ChildProcess viewer = {};
        ASSERT_TRUE(child_start(&viewer, row.viewer->path,
                                {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + socket,
                                 "SDL_VIDEODRIVER", "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        const int status = child_wait(&viewer, 20.0);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << (status != -1 && WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "")
            << child_report(&viewer);
        EXPECT_EQ(child_stderr(&viewer), std::string(row.viewer->name) + ": cannot open " + row.what +
                                             ": the compositor " + socket +
                                             " offers no seat (no keyboard or pointer)\n");
        child_kill(&viewer);
    }
    child_kill(&compositor);
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
}

}  // namespace
