// Both viewers in kiosks and at an output scale of 2, each compositor private to its case:
// - cage (pixman, as an unprivileged user) natively, with -d (server-side decorations) and through
//   its Xwayland, and weston's kiosk shell, each on its X11 backend in a private Xvfb: the whole
//   picture where the fit rule puts it (centred, 1:1; scaled up to the output's height only after
//   Alt+Enter or by treeview_gl's full screen under weston's kiosk shell and over Xwayland), read
//   from the trunk's lowest row, with no black inside it (Xwayland once left all but the swept box
//   black); then it ends.
//   cage's output window is made 1280 x 720 before the viewer starts and read from the X server.
//   Not cage's headless backend: cage 0.1.4 scans an output-sized client buffer out directly
//   there, and its screenshots (grim) then repeat the last frame it composited, often one from
//   before the window took the output's size. cage has no virtual keyboard: natively the viewer is
//   ended by SIGTERM (it must go within 10 s), through Xwayland by an XTest key on cage's X server.
// - weston (desktop shell, --scale=2) and sway (output scale 2): the window's picture covers
//   2400 x 1400 output pixels; treeview_gl draws at that resolution (its aligned 2 x 2 blocks are not
//   all one colour, and the trunk's sides are not blurred), treeview_gdi's canvas is doubled without
//   blur (every block one colour, every pixel one of the canvas's own colours); then it ends on its
//   key.
// A case that fails keeps the last screen it read as failed-screens/CASE.png in its working folder.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it

#include <X11/keysym.h>
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/viewers.h"
#include "support/wayland_session.h"

namespace {

enum StageKind { CAGE, CAGE_SSD, CAGE_XWAYLAND, WESTON_KIOSK, WESTON_SCALE_2, SWAY_SCALE_2 };

const Viewer& GL = GL_VIEWER;
const Viewer& GDI = GDI_VIEWER;

struct Case {
    const char* stage_name;
    StageKind stage;
    const Viewer* viewer;
};

const Case CASES[] = {{"cage", CAGE, &GL},
                      {"cage", CAGE, &GDI},
                      {"cage_d", CAGE_SSD, &GL},
                      {"cage_d", CAGE_SSD, &GDI},
                      {"cage_xwayland", CAGE_XWAYLAND, &GL},
                      {"cage_xwayland", CAGE_XWAYLAND, &GDI},
                      {"weston_kiosk", WESTON_KIOSK, &GL},
                      {"weston_kiosk", WESTON_KIOSK, &GDI},
                      {"weston_scale2", WESTON_SCALE_2, &GL},
                      {"weston_scale2", WESTON_SCALE_2, &GDI},
                      {"sway_scale2", SWAY_SCALE_2, &GL},
                      {"sway_scale2", SWAY_SCALE_2, &GDI}};

void PrintTo(const Case& c, std::ostream* out) { *out << c.stage_name << "/" << c.viewer->name; }

// The compositors that refuse root run as this system user (the desktop tests' own).
const char USER[] = "treeview-desktop";

// A process whose parent is `parent` and whose program is `path`; 0 while there is none.
pid_t child_running(pid_t parent, const std::string& path) {
    pid_t found = 0;
    DIR* d = opendir("/proc");
    while (dirent* entry = d != nullptr && found == 0 ? readdir(d) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent || state == 'Z')
            continue;
        std::error_code ignored;
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored) == path) found = pid;
    }
    if (d != nullptr) closedir(d);
    return found;
}

// One variable of a running process's environment.
std::string environment_of(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string item; std::getline(in, item, '\0');)
        if (item.rfind(name + "=", 0) == 0) return item.substr(name.size() + 1);
    return "";
}

struct Stage {
    std::string runtime;
    std::string socket;
    ChildProcess compositor;
    XSession x;     // the compositor's host X server
    Window output;  // its output window there
    pid_t viewer;   // the viewer's process
    std::string viewer_path;  // the program it runs
    ChildProcess viewer_child;  // where the test started it itself
    std::vector<std::string> as_user;  // the command prefix that runs a program as the user
    RgbImage last_screen;  // the last screenshot the checks read
};

class Kiosks : public ::testing::TestWithParam<Case> {
protected:
    Stage stage = {};
    StageKind kind() const { return GetParam().stage; }
    const Viewer& viewer() const { return *GetParam().viewer; }
    bool on_cage() const { return kind() == CAGE || kind() == CAGE_SSD || kind() == CAGE_XWAYLAND; }
    bool on_weston() const { return kind() == WESTON_KIOSK || kind() == WESTON_SCALE_2; }

    std::string user_prefix() const {
        std::string prefix;
        for (const std::string& word : stage.as_user) prefix += shell_word(word) + " ";
        return prefix;
    }
    std::string wayland_env() const {
        return "XDG_RUNTIME_DIR=" + shell_word(stage.runtime) + " WAYLAND_DISPLAY=" + shell_word(stage.socket) + " ";
    }

    // A private runtime folder, owned by the user the compositor runs as (cage and sway refuse root).
    void make_runtime(const char* name, bool for_user = true) {
        const bool as_user = for_user && geteuid() == 0;
        const std::string dir = runtime_folder(std::string("treeview_") + name, as_user);
        ASSERT_FALSE(dir.empty());
        stage.runtime = dir;
        if (!as_user) return;
        const std::string make_user = std::string("id -u ") + USER + " >/dev/null 2>&1 || useradd --system " +
                                      "--no-create-home --shell /usr/sbin/nologin " + USER;
        const passwd* user = std::system(make_user.c_str()) == 0 ? getpwnam(USER) : nullptr;
        if (user == nullptr) GTEST_SKIP() << "the compositor refuses root, and the user " << USER << " could not be made";
        ASSERT_EQ(chown(dir.c_str(), user->pw_uid, user->pw_gid), 0);
        stage.as_user = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                         "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--pdeathsig", "KILL", "--"};
    }

    bool start_as_user(const std::string& program, const std::vector<std::string>& env,
                       const std::vector<std::string>& args) {
        if (stage.as_user.empty()) return child_start(&stage.compositor, program, env, args);
        std::vector<std::string> all(stage.as_user.begin() + 1, stage.as_user.end());
        all.push_back(program);
        all.insert(all.end(), args.begin(), args.end());
        return child_start(&stage.compositor, stage.as_user[0], env, all);
    }

    // cage on its X11 backend: its output window comes at 1024 x 768 and follows the window's
    // size; its client, a shell, starts the viewer once the output is 1280 x 720.
    void start_cage() {
        make_runtime("cage");
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(xsession_start(&stage.x));
        const std::string go = stage.runtime + "/go";
        std::vector<std::string> args;
        if (kind() == CAGE_SSD) args.push_back("-d");
        args.insert(args.end(), {"--", "sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done; exec env \"$@\"", go});
        if (kind() != CAGE_XWAYLAND) args.push_back("SDL_VIDEODRIVER=wayland");
        stage.viewer_path = viewer().path;
        if (!stage.as_user.empty()) {
            // The user may not reach the build folder (a clone in a private folder): the viewer
            // runs from a copy in the runtime folder, which the user owns.
            stage.viewer_path = stage.runtime + "/" + viewer().name;
            std::error_code error;
            std::filesystem::copy_file(viewer().path, stage.viewer_path, error);
            ASSERT_FALSE(error) << "copying " << viewer().path << ": " << error.message();
            ASSERT_EQ(chmod(stage.viewer_path.c_str(), 0755), 0);
        }
        args.push_back(stage.viewer_path);
        ASSERT_TRUE(start_as_user("cage",
                                  {"XDG_RUNTIME_DIR=" + stage.runtime, "HOME=" + stage.runtime,
                                   "DISPLAY=" + stage.x.display_name, "WLR_BACKENDS=x11", "WLR_RENDERER=pixman",
                                   "DBUS_SESSION_BUS_ADDRESS=disabled:", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                  args));
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.1)) {
            stage.socket = file_starting(stage.runtime, "wayland-");
            if (stage.output == 0) {
                stage.output = viewable_child_of_size(stage.x.display, 1024, 768);
                if (stage.output != 0) XResizeWindow(stage.x.display, stage.output, 1280, 720);
                XFlush(stage.x.display);
            }
            // cage's own screenshot has the window's new size once cage has taken it.
            if (!stage.socket.empty() && stage.output != 0 && grim_screenshot().width == 1280) break;
            ASSERT_EQ(child_wait(&stage.compositor, 0.0), -1) << "cage ended: " << child_report(&stage.compositor);
        }
        ASSERT_NE(stage.output, 0u) << "no output window of cage's";
        ASSERT_EQ(grim_screenshot().width, 1280) << "cage's output did not take its window's size";
        std::ofstream{go};
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.1)) {
            stage.viewer = child_running(stage.compositor.pid, stage.viewer_path);
            if (stage.viewer != 0) return;
            ASSERT_EQ(child_wait(&stage.compositor, 0.0), -1) << "cage ended: " << child_report(&stage.compositor);
        }
        FAIL() << "cage did not start " << viewer().name << ": " << child_report(&stage.compositor);
    }

    void start_weston() {
        make_runtime("weston", false);
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(xsession_start(&stage.x, {"-screen", "0", "3300x1900x24"}));
        stage.socket = "treeview-kiosk";
        const WestonOutput output = kind() == WESTON_KIOSK
                                        ? WestonOutput{.width = 1920, .height = 1080, .kiosk = true}
                                        : WestonOutput{.scale = 2};
        std::string why;
        stage.output = weston_start(&stage.compositor, stage.x, stage.runtime, stage.socket, output, &why);
        ASSERT_NE(stage.output, 0u) << why;
        start_viewer();
    }

    void start_sway() {
        make_runtime("sway");
        if (HasFatalFailure() || IsSkipped()) return;
        const std::string config = stage.runtime + "/config";
        std::ofstream(config) << "xwayland disable\noutput HEADLESS-1 resolution 3200x1800 scale 2\n";
        chmod(config.c_str(), 0644);
        ASSERT_TRUE(start_as_user("sway",
                                  {"XDG_RUNTIME_DIR=" + stage.runtime, "HOME=" + stage.runtime,
                                   "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                   "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"},
                                  {"-c", config}));
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end && stage.socket.empty();
             pause_for(0.1)) {
            stage.socket = file_starting(stage.runtime, "wayland-");
            ASSERT_EQ(child_wait(&stage.compositor, 0.0), -1) << "sway ended: " << child_report(&stage.compositor);
        }
        ASSERT_FALSE(stage.socket.empty()) << "sway did not start";
        start_viewer();
    }

    void start_viewer() {
        // Under weston the viewer's protocol trace tells when it has the keyboard.
        const std::vector<std::string> env =
            on_weston() ? std::vector<std::string>{"WAYLAND_DEBUG=1"} : std::vector<std::string>{};
        ASSERT_TRUE(viewer_start_on_wayland(&stage.viewer_child, viewer(), stage.runtime, stage.socket, {}, env));
        stage.viewer = stage.viewer_child.pid;
    }

    void SetUp() override {
        const std::vector<std::string> programs =
            on_cage()            ? std::vector<std::string>{"cage", "grim", "xdotool"}
            : on_weston()        ? std::vector<std::string>{"weston", "weston-screenshooter"}
                                 : std::vector<std::string>{"sway", "grim", "wtype"};
        for (const std::string& program : programs)
            if (!program_on_path(program)) GTEST_SKIP() << program << " is not installed";
        if (kind() == CAGE_XWAYLAND && !program_on_path("Xwayland")) GTEST_SKIP() << "Xwayland is not installed";
        if (geteuid() == 0 && !program_on_path("setpriv")) GTEST_SKIP() << "setpriv is not installed";
        if (on_cage()) start_cage();
        if (on_weston()) start_weston();
        if (kind() == SWAY_SCALE_2) start_sway();
    }
    void TearDown() override {
        if (stage.viewer_child.pid > 0) child_kill(&stage.viewer_child);
        // Under cage the viewer is cage's child: it would outlive cage, running on.
        if (stage.viewer_child.pid <= 0 && stage.viewer > 0 &&
            child_running(stage.compositor.pid, stage.viewer_path) == stage.viewer)
            kill(stage.viewer, SIGKILL);
        child_kill(&stage.compositor);
        if (stage.x.display != nullptr) xsession_stop(&stage.x);
        if (HasFailure() && stage.last_screen.width > 0) keep_screen();
        std::error_code ignored;
        if (!stage.runtime.empty()) std::filesystem::remove_all(stage.runtime, ignored);
    }

    // The screen a check failed on, for a person to look at: failed-screens/CASE.png in the
    // working folder (the build's tests folder under ctest).
    void keep_screen() {
        std::error_code ignored;
        std::filesystem::create_directory("failed-screens", ignored);
        const std::string path = std::filesystem::absolute("failed-screens/" + std::string(GetParam().stage_name) +
                                                           "_" + viewer().name + ".png", ignored);
        if (write_png(path, stage.last_screen))
            std::printf("the last screen read is kept in %s\n", path.c_str());
    }

    RgbImage grim_screenshot() {
        RgbImage image = {};
        const std::string path = stage.runtime + "/screen.png";
        unlink(path.c_str());
        if (std::system((wayland_env() + "grim " + shell_word(path) + " 2>/dev/null").c_str()) == 0) read_png(path, &image);
        return image;
    }

    RgbImage screenshot() {
        RgbImage& image = stage.last_screen;
        image = {};
        if (on_cage()) {
            // What cage's output window shows.
            const Pixels pixels = grab_window(stage.x.display, stage.output);
            image = {pixels.width, pixels.height, pixels.rgb};
        } else if (!on_weston()) {
            image = grim_screenshot();
        } else {
            // weston's screenshooter writes into its working folder under a name of its own.
            const std::string command = "cd " + shell_word(stage.runtime) + " && rm -f wayland-screenshot*.png && " +
                                        wayland_env() + "weston-screenshooter >/dev/null 2>&1 && mv " +
                                        "wayland-screenshot*.png screen.png";
            if (std::system(command.c_str()) == 0) read_png(stage.runtime + "/screen.png", &image);
        }
        return image;
    }

    // A frame at scale 2 takes seconds on a busy machine.
    void wait_for_the_keyboard() {
        ASSERT_TRUE(wait_for_keyboard(&stage.viewer_child, 30.0))
            << "weston gave " << viewer().name << " no keyboard in 30 s: " << ending_of(child_wait(&stage.viewer_child, 0.0));
    }

    bool viewer_gone(double seconds) {
        if (stage.viewer_child.pid > 0) return child_wait(&stage.viewer_child, seconds) != -1;
        for (const double end = monotonic_seconds() + seconds; monotonic_seconds() < end; pause_for(0.1))
            if (kill(stage.viewer, 0) != 0 || child_running(stage.compositor.pid, stage.viewer_path) == 0) return true;
        return false;
    }

    void press(const char* key, bool alt) {
        if (on_weston()) {
            send_key(stage.x.display, stage.output, XStringToKeysym(key),
                     alt ? std::vector<unsigned long>{XK_Alt_L} : std::vector<unsigned long>{});
        } else if (kind() == SWAY_SCALE_2) {
            std::string command = user_prefix() + "env " + wayland_env() + "wtype -M shift -m shift -s 300 ";
            command += alt ? std::string("-M alt -k ") + key + " -m alt" : std::string("-k ") + key;
            if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return;
        } else if (kind() == CAGE_XWAYLAND) {
            // XTest on cage's own X server, as its user (the server lets only that user in).
            const std::string display = environment_of(stage.viewer, "DISPLAY");
            const std::string command = user_prefix() + "env DISPLAY=" + shell_word(display) +
                                        " xdotool search --name Verdalune key --window %@ " +
                                        (alt ? std::string("alt+") : std::string()) + key + " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return;
        }
    }

    // Ends the viewer as its stage allows and checks that it went.
    void end_viewer() {
        if (kind() == CAGE || kind() == CAGE_SSD) {
            ASSERT_EQ(kill(stage.viewer, SIGTERM), 0);
            EXPECT_TRUE(viewer_gone(10.0)) << viewer().name << " did not end on SIGTERM";
            return;
        }
        bool gone = false;
        if (on_weston()) {
            // weston gives the new window the keyboard; the key goes once the viewer's trace shows
            // it has it, and once only.
            ASSERT_NO_FATAL_FAILURE(wait_for_the_keyboard());
            press(viewer().key, false);
            gone = viewer_gone(10.0);
        } else {
            for (int attempt = 0; attempt < 5 && !gone; attempt++) {
                press(viewer().key, false);
                gone = viewer_gone(10.0);
            }
        }
        ASSERT_TRUE(gone) << viewer().name << " did not end on its key: "
                          << (stage.viewer_child.pid > 0 ? child_report(&stage.viewer_child) : std::string());
        if (stage.viewer_child.pid > 0) {
            const int status = child_wait(&stage.viewer_child, 0.0);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0) << child_report(&stage.viewer_child);
        }
    }
};

// Where the whole picture is: its trunk's lowest row (width, centre) gives the scale and the place.
struct Placement {
    bool found;
    int left, top, width, height;  // the picture's rectangle on the screen
    int black_inside;              // black pixels in it, its edges aside
};

Placement placement_of(const RgbImage& screen, const Viewer& viewer) {
    Placement place = {};
    for (int y = screen.height - 1; y >= 0 && !place.found; y--) {
        long sum = 0;
        int count = 0;
        for (int x = 0; x < screen.width; x++) {
            if (screen.rgb[static_cast<size_t>(y) * screen.width + x] != viewer.trunk) continue;
            sum += x;
            count++;
        }
        if (count < 5) continue;
        const double scale = static_cast<double>(count) / viewer.trunk_width;
        place = {true, 0, 0, static_cast<int>(std::lround(1200 * scale)), static_cast<int>(std::lround(700 * scale)), 0};
        place.left = static_cast<int>(sum / count) - place.width / 2;
        place.top = y + 1 - place.height;
    }
    if (!place.found) return place;
    // Inside by a margin of the trunk's rounding.
    constexpr int MARGIN = 3;
    for (int y = std::max(0, place.top + MARGIN); y < std::min(screen.height, place.top + place.height - MARGIN); y++)
        for (int x = std::max(0, place.left + MARGIN); x < std::min(screen.width, place.left + place.width - MARGIN);
             x++)
            place.black_inside += screen.rgb[static_cast<size_t>(y) * screen.width + x] == 0;
    return place;
}

// Centred, and 1:1 or, where it may, filling the output's height, within a few pixels (the trunk
// sways; its lowest row, which gives the scale, does not: 1:1 is 1200 wide to a pixel or two, and
// filling a 1280 x 720 output 1234).
bool placed_by_the_rule(const RgbImage& screen, const Placement& place, bool may_fill) {
    const bool one_to_one = std::abs(place.width - 1200) <= 10;
    const bool filling = may_fill && std::abs(place.height - screen.height) <= 30;
    return place.found && (one_to_one || filling) &&
           std::abs(place.left + place.width / 2 - screen.width / 2) <= 4 &&
           std::abs(place.top + place.height / 2 - screen.height / 2) <= 4;
}

TEST_P(Kiosks, WholePictureOrSharpAtScale2ThenEnds) {
    if (kind() == WESTON_SCALE_2 || kind() == SWAY_SCALE_2) {
        // The window's background, as a box of 2400 x 1400 output pixels.
        RgbImage screen = {};
        int left = 0, top = 0, right = -1, bottom = -1;
        for (const double end = monotonic_seconds() + 40.0; monotonic_seconds() < end; pause_for(0.5)) {
            ASSERT_FALSE(viewer_gone(0.0)) << viewer().name << " ended";
            screen = screenshot();
            left = screen.width, top = screen.height, right = -1, bottom = -1;
            for (int y = 0; y < screen.height; y++) {
                int run = 0;
                for (int x = 0; x < screen.width; x++) {
                    run = screen.rgb[static_cast<size_t>(y) * screen.width + x] == viewer().background ? run + 1 : 0;
                    if (run < 200) continue;
                    left = std::min(left, x - run + 1);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            // The first frame may still be drawn at the old viewport (a quarter of the drawable):
            // the trunk at the bottom, in the middle, says the viewport has followed.
            bool trunk_at_the_bottom = false;
            for (int y = std::max(0, bottom - 8); y <= bottom && y < screen.height && !trunk_at_the_bottom; y++)
                for (int x = left + (right - left) / 3; x <= right - (right - left) / 3 && !trunk_at_the_bottom; x++)
                    trunk_at_the_bottom = screen.rgb[static_cast<size_t>(y) * screen.width + x] == viewer().trunk;
            if (right - left + 1 >= 2398 && bottom - top + 1 >= 1398 && (&viewer() != &GL || trunk_at_the_bottom))
                break;
        }
        ASSERT_GT(screen.width, 0) << "no screenshot";
        EXPECT_NEAR(right - left + 1, 2400, 2) << "the picture's width on the output";
        EXPECT_NEAR(bottom - top + 1, 1400, 2) << "the picture's height on the output";
        // Sharpness over the box, in blocks aligned with the window's corner.
        std::set<uint32_t> palette = {0xFFFFFF};
        for (uint32_t d = 0; d <= 11; d++) palette.insert((20 * d) << 16 | (155 - 10 * d) << 8);
        long mixed = 0, blocks = 0, off_palette = 0;
        for (int y = top; y + 1 <= bottom && y + 1 < screen.height; y += 2) {
            for (int x = left; x + 1 <= right && x + 1 < screen.width; x += 2) {
                const auto at = [&](int px, int py) { return screen.rgb[static_cast<size_t>(py) * screen.width + px]; };
                const uint32_t p = at(x, y);
                mixed += p != at(x + 1, y) || p != at(x, y + 1) || p != at(x + 1, y + 1);
                blocks++;
                for (int i = 0; i < 4; i++) off_palette += palette.count(at(x + i % 2, y + i / 2)) == 0;
            }
        }
        ASSERT_GT(blocks, 0);
        const double mixed_share = static_cast<double>(mixed) / blocks;
        const double off_share = static_cast<double>(off_palette) / (4.0 * blocks);
        if (&viewer() == &GL) {
            EXPECT_GT(mixed_share, 0.003) << "drawn at the window's resolution and doubled";
            // The trunk's sides lie on whole pixels at either resolution: drawn at the output's,
            // grey meets the trunk's red with nothing between; a scaled-up picture blurs them.
            int row = bottom;
            const auto at = [&](int x) { return screen.rgb[static_cast<size_t>(row) * screen.width + x]; };
            int first = right + 1;
            int last = left - 1;
            for (; row > bottom - 8 && first >= last; row--) {
                first = left;
                while (first <= right && at(first) != viewer().trunk) first++;
                last = right;
                while (last >= left && at(last) != viewer().trunk) last--;
                if (first < last) break;
            }
            ASSERT_LT(first, last) << "no trunk in the picture's bottom rows";
            EXPECT_EQ(at(first - 1), viewer().background) << "the trunk's left side is blurred";
            EXPECT_EQ(at(last + 1), viewer().background) << "the trunk's right side is blurred";
        } else {
            EXPECT_LT(mixed_share, 0.002) << "not pixel-doubled";
            EXPECT_LT(off_share, 0.002) << "blurred: colours the canvas does not have";
        }
        end_viewer();
        return;
    }
    // Kiosks: the whole picture where the rule puts it (the kiosk settles within seconds).
    if (kind() == WESTON_KIOSK) {
        // weston draws the pointer into its output, where it starts: over the picture's middle. A
        // theme's arrow has pure black in it (Adwaita's, a bare system's only one): the pointer
        // goes to the 1920 x 1080 output's corner, outside any picture the rule allows, and the
        // screen is read until weston has drawn it there.
        send_motion(stage.x.display, stage.output, 1919, 1079);
    }
    // treeview_gl takes a full screen the compositor forces (weston's kiosk shell, or over Xwayland)
    // as its own switch, which fills; a kiosk's maximised window (cage) shows the picture 1:1.
    const bool may_fill = &viewer() == &GL && (kind() == WESTON_KIOSK || kind() == CAGE_XWAYLAND);
    RgbImage screen = {};
    Placement place = {};
    for (const double end = monotonic_seconds() + 60.0; monotonic_seconds() < end; pause_for(0.5)) {
        ASSERT_FALSE(viewer_gone(0.0)) << viewer().name << " ended";
        screen = screenshot();
        place = placement_of(screen, viewer());
        if (placed_by_the_rule(screen, place, may_fill) && place.black_inside == 0) break;
    }
    ASSERT_GT(screen.width, 0) << "no screenshot";
    ASSERT_TRUE(place.found) << "the trunk is not on the screen";
    std::printf("%s: picture at (%d, %d) %d x %d on a %d x %d output\n", viewer().name, place.left, place.top,
                place.width, place.height, screen.width, screen.height);
    EXPECT_TRUE(placed_by_the_rule(screen, place, may_fill))
        << "picture at (" << place.left << ", " << place.top << ") " << place.width << " x " << place.height
        << " on a " << screen.width << " x " << screen.height << " output"
        << (on_weston() ? "; the window's state in its trace:\n" + window_state_lines(child_stderr(&stage.viewer_child)) : "");
    EXPECT_EQ(place.black_inside, 0) << "black inside the picture";
    if (kind() == WESTON_KIOSK && &viewer() == &GL) {
        // Alt+Enter: scaled up to the output's height, and back.
        bool filled = false;
        ASSERT_NO_FATAL_FAILURE(wait_for_the_keyboard());
        press("Return", true);
        for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end && !filled; pause_for(0.3)) {
            screen = screenshot();
            place = placement_of(screen, viewer());
            filled = place.found && std::abs(place.height - screen.height) <= 30 && placed_by_the_rule(screen, place, true);
        }
        EXPECT_TRUE(filled) << "Alt+Enter did not scale the picture up to the output: picture at (" << place.left
                            << ", " << place.top << ") " << place.width << " x " << place.height << "; "
                            << child_report(&stage.viewer_child);
    }
    end_viewer();
}

INSTANTIATE_TEST_SUITE_P(Stages, Kiosks, ::testing::ValuesIn(CASES), [](const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.stage_name) + "_" + info.param.viewer->name;
});

}  // namespace
