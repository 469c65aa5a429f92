// treeview_gl.exe, the Windows build, in a real window through Wine on a private X server: the
// caption, the picture, Escape and the close request, as on Linux. Registered by the Windows
// build's tests, which name its programs' folder in TREEVIEW_WINDOWS_BIN; without it every case
// is skipped, and shows as skipped.
#include "support/viewer_window.h"

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include <algorithm>
#include <regex>
#include <string>

#include "gdi_viewer.h"
#include "support/canvas_frames.h"
#include "support/png_read.h"
#include "support/window_icon.h"

// Runs the Windows programs as Wine child processes on the display held in the shared session, and
// judges them from outside. The window cases go through a fixture that names Wine as the program
// and the .exe as its argument; each case then starts it, reads its caption or pixels, sends a key
// or a close request and checks the exit status. The snapshot cases build a shell command instead,
// let the program write PNG files and compare those. Both routes set the same Wine variables
// separately, so a change to one needs the same change in the other.
XSession session;

namespace {

// The Windows build's program, or "" when this run was not given that build.
std::string windows_exe(const char* name) {
    // An unset variable, an empty one and a program that is absent or not executable all give "",
    // so callers need only one test for emptiness.
    const char* bin = std::getenv("TREEVIEW_WINDOWS_BIN");
    if (bin == nullptr || bin[0] == 0) return "";
    const std::string path = std::string(bin) + "/" + name;
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper alone and the case would run on.
#define SKIP_WITHOUT(exe)                                           \
    if ((exe).empty())                                              \
    GTEST_SKIP() << "no Windows build given (TREEVIEW_WINDOWS_BIN=" \
                 << (std::getenv("TREEVIEW_WINDOWS_BIN") ? std::getenv("TREEVIEW_WINDOWS_BIN") : "") << ")"

class WineGlWindow : public ViewerWindow {
protected:
    const char* program() const override { return TREEVIEW_WINE; }
    std::vector<std::string> arguments() const override { return {windows_exe("treeview_gl.exe")}; }
    void SetUp() override {
        // The call is virtual, so a derived fixture that replaces only arguments() is skipped
        // according to its own program. A skip in SetUp also keeps the test body from running.
        SKIP_WITHOUT(arguments()[0]);
        setenv("WINEPREFIX", TREEVIEW_WINE_PREFIX, 1);
        setenv("WINEDEBUG", "-all", 1);
        // A new prefix offers no .NET or HTML installers, and writes no menus into the home.
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=,winemenubuilder.exe=d", 1);
    }
};

TEST_F(WineGlWindow, CaptionPictureAndEscape) {
    start({"LC_ALL=en_US.UTF-8", "LANG=en_US.UTF-8"});
    expect_client_area(1200, 700);
    pause_for(4.0);
    const std::string caption = window_caption(session.display, window);
    std::smatch match;
    // An ASSERT, because the groups are read below. The whole caption must match, and the FPS
    // pattern refuses leading zeros.
    ASSERT_TRUE(std::regex_match(
        caption, match,
        std::regex("OpenGL Verdalune v2\\.5 , FPS: (0|[1-9][0-9]*) ___ #Recursion calls / s: "
                   "([0-9,]+) ___ #Rectangles: 131,071")))
        << caption;
    // std::stoull stops at the first comma and would read "7,864,260" as 7.
    std::string calls = match[2];
    calls.erase(std::remove(calls.begin(), calls.end(), ','), calls.end());
    // The calls follow from the two other figures in the caption: with FPS 59, (59 + 1) * 131071 =
    // 7864260.
    EXPECT_EQ(std::stoull(calls), (std::stoull(match[1]) + 1) * 131071) << caption;

    const Pixels shot = grab_window(session.display, window);
    ASSERT_EQ(shot.width, 1200);
    EXPECT_EQ(shot.at(5, 5), 0x606060u);
    // Twelve by twelve probes, ten pixels apart, centred on x = 600, the middle of the window; the
    // last row lies five pixels above the bottom edge.
    for (int y = 585; y <= 695; y += 10) {
        for (int x = 545; x <= 655; x += 10) EXPECT_EQ(shot.at(x, y), 0x900000u) << x << "," << y;
    }
    int green = 0;
    // Each comparison adds 0 or 1. Pixels are 0xRRGGBB with the top byte clear, so the unmasked
    // shift gives red: 0x00FF00 counts, while the background 0x606060, with green at 96, does not.
    for (uint32_t pixel : shot.rgb) green += ((pixel >> 8) & 0xFF) >= 200 && (pixel >> 16) <= 60;
    EXPECT_GT(green, 500) << "no leaves";
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

// The separator comes from the real GetLocaleInfoA, whose user locale Wine takes from the
// environment.
TEST_F(WineGlWindow, CaptionGroupsAsTheUsersLocaleDoes) {
    start({"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    pause_for(4.0);
    const std::string caption = window_caption(session.display, window);
    // At least one dotted group is required, so 7.864.260 passes but an ungrouped 7864260 or one
    // with commas fails.
    EXPECT_TRUE(std::regex_match(caption,
                                 std::regex("OpenGL Verdalune v2\\.5 , FPS: [0-9]+ ___ #Recursion calls / s: "
                                            "[0-9]{1,3}(\\.[0-9]{3})+ ___ #Rectangles: 131\\.071")))
        << caption;
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(WineGlWindow, CloseRequestDoesNotEndIt) {
    start();
    pause_for(1.0);
    send_close_request(session.display, window);
    // Here -1 means the child was still running after two seconds. The Escape that follows shows
    // that it still answers and can end normally.
    EXPECT_EQ(child_wait(&child, 2.0), -1) << "ended on a close request";
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

// Changes only the program; Wine, its environment and the skip check are inherited.
class WineGdiWindow : public WineGlWindow {
protected:
    std::vector<std::string> arguments() const override { return {windows_exe("treeview_gdi.exe")}; }
};

TEST_F(WineGdiWindow, CaptionAndAKeyPress) {
    start();
    const std::string caption = expect_gdi_captions(5.0);
    EXPECT_TRUE(std::regex_match(caption, std::regex("GDI Verdalune v2\\.5 / FPS: (0|[1-9][0-9]*)")))
        << caption;
    expect_client_area(1200, 700);
    send_key(session.display, window, XK_a);
    expect_exit_status(0);
}

// The window class registers the program's own icon: Wine hands its images (the title bar's and
// the task bar's sizes) to the X window as _NET_WM_ICON, each the desktop icon's art of that size.
TEST_F(WineGdiWindow, WindowIconIsTheProgramsArt) {
    start();
    const std::vector<IconImage> icons = window_icons(session.display, window);
    ASSERT_FALSE(icons.empty()) << "no _NET_WM_ICON";
    for (const IconImage& icon : icons) {
        IconImage art = {};
        ASSERT_TRUE(icon_art("treeview_gdi", icon.width, &art)) << "no " << icon.width << " px art";
        EXPECT_TRUE(icon.argb == art.argb) << "the " << icon.width << " px image is not the art";
    }
    send_close_request(session.display, window);
    expect_exit_status(0);
}

// What the real GDI (Wine's) draws for a frame equals, pixel for pixel, what our layer draws.
TEST_F(WineGdiWindow, WindowShowsOurCanvasAndCloseEndsIt) {
    start();
    pause_for(2.0);
    // A positive result is the number of the frame recognised in the window. The check on it is an
    // EXPECT, so the close request below is still tried when the picture is wrong.
    const int frame = frozen_frame(child.pid, session.display, window, 3000);
    EXPECT_GT(frame, 0) << "the window is not 1200 x 700 or shows no frame of our canvas";
    std::cout << "the window showed frame " << frame << "\n";
    send_close_request(session.display, window);
    expect_exit_status(0);
}

// treeview_snapshot.exe draws through the real GDI and opengl32: the same pictures as here.
std::string wine_snapshot_command() {
    // The assignments hold for one command only, so a caller that chains several runs must repeat
    // the whole string. Single quotes keep spaces in paths intact, but a path must not itself
    // contain a single quote.
    return std::string("WINEPREFIX='") + TREEVIEW_WINE_PREFIX +
           "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=,winemenubuilder.exe=d' DISPLAY='" +
           session.display_name + "' '" + TREEVIEW_WINE + "' '" + windows_exe("treeview_snapshot.exe") + "'";
}

// Returns "" on success, otherwise the status and all the program printed, so comparing with ""
// shows the cause in the failure message. The args stay unquoted to split into words: "gdi 3"
// becomes two arguments.
std::string wine_snapshot(const std::string& args, const std::string& out) {
    const std::string command = wine_snapshot_command() + " " + args + " '" + out + "' 2>&1";
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t got = 0;
    // Reads to the end before pclose, so the program can't block on a full pipe or lose its reader
    // early.
    while (pipe != nullptr && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    // This is a wait status, not an exit code: an exit with 1 is reported as 256.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    return status == 0 ? "" : "status " + std::to_string(status) + ": " + text;
}

TEST(WineSnapshot, RealGdiCanvasEqualsOursFrameByFrame) {
    SKIP_WITHOUT(windows_exe("treeview_snapshot.exe"));
    const std::string dir_path = scratch_folder("treeview_wine_snapshot");
    const char* dir = dir_path.c_str();
    ASSERT_FALSE(dir_path.empty());
    for (int frame : {1, 3, 57, 400}) {
        const std::string out = std::string(dir) + "/gdi.png";
        ASSERT_EQ(wine_snapshot("gdi " + std::to_string(frame), out), "");
        RgbImage image;
        ASSERT_TRUE(read_png(out, &image));
        Pixels shot = {image.width, image.height, image.rgb};
        EXPECT_EQ(matching_frame(shot, frame), frame) << "frame " << frame;
        unlink(out.c_str());
    }
    rmdir(dir);
}

// A file that can't be opened gives an empty string, not an error.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "-" is the standard output handle (a file, a pipe), and a 255-byte name is written: the same
// bytes as a plain file's.
TEST(WineSnapshot, StandardOutputAndTheLongestName) {
    SKIP_WITHOUT(windows_exe("treeview_snapshot.exe"));
    const std::string dir_path = scratch_folder("treeview_wine_snapshot");
    const char* dir = dir_path.c_str();
    ASSERT_FALSE(dir_path.empty());
    const std::string plain = std::string(dir) + "/plain.png";
    ASSERT_EQ(wine_snapshot("gdi 3", plain), "");
    const std::string expected = file_bytes(plain);
    ASSERT_GT(expected.size(), 100u);
    const std::string name = std::string(251, 'n') + ".png";
    const std::string to_file = std::string(dir) + "/dash.png";
    const std::string to_pipe = std::string(dir) + "/pipe.png";
    const std::string command = std::string("cd '") + dir + "' && " + wine_snapshot_command() +
                                " gdi 3 - > '" + to_file + "' && " + wine_snapshot_command() +
                                " gdi 3 - | cat > '" + to_pipe + "' && " + wine_snapshot_command() +
                                " gdi 3 " + name;
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(file_bytes(to_file) == expected);
    EXPECT_TRUE(file_bytes(to_pipe) == expected);
    EXPECT_TRUE(file_bytes(std::string(dir) + "/" + name) == expected);
    for (const std::string& path : {plain, to_file, to_pipe, std::string(dir) + "/" + name})
        unlink(path.c_str());
    EXPECT_EQ(rmdir(dir), 0) << "something was left beside the pictures";
}

TEST(WineSnapshot, RealOpenGLPictureEqualsTheLinuxOneOnTheSameDriver) {
    SKIP_WITHOUT(windows_exe("treeview_snapshot.exe"));
    const std::string dir_path = scratch_folder("treeview_wine_snapshot");
    const char* dir = dir_path.c_str();
    ASSERT_FALSE(dir_path.empty());
    const std::string windows = std::string(dir) + "/windows.png";
    const std::string linux_png = std::string(dir) + "/linux.png";
    ASSERT_EQ(wine_snapshot("gl 2", windows), "");
    ASSERT_EQ(std::system((std::string(TREEVIEW_SNAPSHOT_PATH) + " gl 2 " + linux_png).c_str()), 0);
    RgbImage a;
    RgbImage b;
    ASSERT_TRUE(read_png(windows, &a));
    ASSERT_TRUE(read_png(linux_png, &b));
    EXPECT_EQ(a.width, b.width);
    EXPECT_TRUE(a.rgb == b.rgb) << "the Windows build draws a different picture";
    unlink(windows.c_str());
    unlink(linux_png.c_str());
    rmdir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const int result = xsession_test_main(argc, argv);
    // Every case skipped is not a pass: 77 is the skip status ctest is told of.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    // A failing result is kept, and so is a run whose filter selected nothing. With eight cases
    // selected, eight skips give 77, seven give 0 if the other passes.
    if (result == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return result;
}
