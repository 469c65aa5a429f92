// treeview_gl as a user meets it: a real window on a private X server, real keys and a real close
// request, pixels read back from the server.
#include "support/viewer_window.h"

#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

XSession session;

namespace {

class GlWindow : public ViewerWindow {
protected:
    const char* program() const override { return TREEVIEW_GL_PATH; }
};

TEST_F(GlWindow, OpensAtItsSizeWithTheProgramNameAsCaption) {
    start();
    // Read before the first caption update, which comes about a second after the first frame.
    EXPECT_EQ(window_caption(session.display, window), "treeview_gl");
    expect_client_area(1200, 700);
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(GlWindow, ShowsTheTreeOnGrey) {
    start();
    // The first frames take a while on a software driver; wait until the trunk is there.
    Pixels shot = {};
    const double end = monotonic_seconds() + 20.0;
    do {
        shot = grab_window(session.display, window);
    } while (shot.at(600, 640) != 0x900000 && monotonic_seconds() < end);
    ASSERT_EQ(shot.width, 1200);
    EXPECT_EQ(shot.at(5, 5), 0x606060u);
    EXPECT_EQ(shot.at(1195, 695), 0x606060u);
    // The trunk square covers x 540-659, y 580-699; its smoothed edges may blend a little.
    for (int y = 582; y <= 697; y += 5) {
        for (int x = 542; x <= 657; x += 5) ASSERT_EQ(shot.at(x, y), 0x900000u) << x << "," << y;
    }
    EXPECT_EQ(shot.at(536, 650), 0x606060u);
    EXPECT_EQ(shot.at(663, 650), 0x606060u);
    int green = 0;
    for (uint32_t pixel : shot.rgb) {
        const int r = pixel >> 16;
        const int g = (pixel >> 8) & 0xFF;
        if (g >= 200 && r <= 60) green++;
    }
    EXPECT_GT(green, 500) << "no leaves";
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

// The caption about three seconds in (later where the first statistics come late, as on a busy
// machine under the sanitizers), in the user's grouping; what a window manager shows as UTF-8.
void expect_statistics_caption(Display* display, Window window, const std::string& separator) {
    const double start = monotonic_seconds();
    std::string caption;
    do {
        usleep(50000);
        caption = window_caption(display, window);
    } while (monotonic_seconds() < start + 3.0 ||
             (caption.rfind("OpenGL Verdalune", 0) != 0 && monotonic_seconds() < start + 20.0));
    size_t at = 0;
    std::string fps_text;
    std::string calls_text;
    const bool matches =
        take_text(caption, &at, "OpenGL Verdalune v2.5 , FPS: ") && take_count(caption, &at, "", &fps_text) &&
        take_text(caption, &at, " ___ #Recursion calls / s: ") &&
        take_count(caption, &at, separator, &calls_text) &&
        take_text(caption, &at, " ___ #Rectangles: 131" + separator + "071") && at == caption.size();
    ASSERT_TRUE(matches) << caption;
    const uint64_t fps = std::stoull(fps_text);
    std::string calls = calls_text;
    for (size_t at; (at = calls.find(separator)) != std::string::npos;) calls.erase(at, separator.size());
    EXPECT_EQ(std::stoull(calls), (fps + 1) * 131071) << caption;
    std::string grouped = calls;
    for (int at = static_cast<int>(grouped.size()) - 3; at > 0; at -= 3)
        grouped.insert(static_cast<size_t>(at), separator);
    EXPECT_EQ(calls_text, grouped);
}

TEST_F(GlWindow, CaptionShowsTheStatistics) {
    start({"LC_ALL=C"});
    expect_statistics_caption(session.display, window, ",");
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(GlWindow, CaptionGroupsAsTheUsersLocaleDoes) {
    start({"LC_ALL=de_DE.UTF-8"});
    expect_statistics_caption(session.display, window, ".");
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(GlWindow, NoBreakSpaceSeparatorReachesTheWindowAsUtf8) {
    start({"LC_ALL", "LC_NUMERIC=fr_FR.UTF-8", "LANG=en_US.UTF-8"});
    expect_statistics_caption(session.display, window, "\xc2\xa0");
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(GlWindow, CloseRequestDoesNotEndIt) {
    start();
    send_close_request(session.display, window);
    EXPECT_EQ(child_wait(&child, 2.0), -1) << "ended on a close request";
    send_key(session.display, window, XK_a);
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(GlWindow, FullScreenWithoutTheModeCoversTheOutputAndComesBack) {
    start();
    // Xvfb offers no 1200 x 700 mode: Alt+Enter covers the 1920 x 1080 output at its own mode
    // (the picture's place in it: tiling_tests), and again gives the window back.
    const auto client_area_becomes = [&](int width, int height) {
        int w = 0;
        int h = 0;
        for (const double end = monotonic_seconds() + 20.0; monotonic_seconds() < end; pause_for(0.1)) {
            window_client_size(session.display, window, &w, &h);
            if (w == width && h == height) return true;
        }
        return false;
    };
    send_key(session.display, window, XK_Return, {XK_Alt_L});
    EXPECT_TRUE(client_area_becomes(1920, 1080));
    send_key(session.display, window, XK_Return, {XK_Alt_L});
    EXPECT_TRUE(client_area_becomes(1200, 700));
    EXPECT_EQ(child_wait(&child, 0.0), -1);
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST_F(GlWindow, SigtermEndsItAsASignalDoes) {
    start();
    kill(child.pid, SIGTERM);
    const int status = child_wait(&child, 10.0);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Started with the ending signals ignored (nohup, a shell's background job): they stay ignored.
TEST_F(GlWindow, SignalsIgnoredAtStartStayIgnored) {
    ASSERT_TRUE(child_start(&child, "sh",
                            {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                            {"-c", "trap '' INT TERM HUP; exec \"$0\"", TREEVIEW_GL_PATH}));
    window = find_window_of(session.display, child.pid, 30.0);
    ASSERT_NE(window, 0u) << child_stderr(&child);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        ASSERT_EQ(kill(child.pid, number), 0);
        ASSERT_EQ(child_wait(&child, 1.0), -1) << "ended by " << sigabbrev_np(number);
    }
    send_key(session.display, window, XK_Escape);
    expect_exit_status(0);
}

TEST(GlNoDisplay, SaysWhyAndEndsWithStatusOne) {
    EXPECT_EQ(expect_window_failure(TREEVIEW_GL_PATH, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
              "treeview_gl: cannot open an OpenGL window: no display (neither DISPLAY nor WAYLAND_DISPLAY is "
              "set)\n");
}

TEST(GlNoDisplay, UnreachableDisplayIsAFailureToo) {
    const std::string text =
        expect_window_failure(TREEVIEW_GL_PATH, {"DISPLAY=:4711", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(text, "treeview_gl: cannot open an OpenGL window: the display :4711 cannot be reached\n");
}

// zink on lavapipe (OpenGL over Vulkan, all in software): without the driver table's wait before
// each swap, memory grows by hundreds of megabytes a minute, swaps stall for seconds, and Escape
// waits for the stall.
TEST_F(GlWindow, ZinkOnLavapipeKeepsItsMemoryAndEndsPromptlyOnEscape) {
    if (access("/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", R_OK) != 0 &&
        access("/usr/share/vulkan/icd.d/lvp_icd.aarch64.json", R_OK) != 0)
        GTEST_SKIP() << "no lavapipe Vulkan driver (mesa-vulkan-drivers) for zink";
    start({"LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=zink"});
    pause_for(10.0);
    const long early_kib = process_rss_kib(child.pid);
    pause_for(50.0);
    const long late_kib = process_rss_kib(child.pid);
    ASSERT_EQ(child_wait(&child, 0.0), -1) << "ended by itself: " << child_stderr(&child);
    const std::string caption = window_caption(session.display, window);
    ASSERT_NE(caption.find("FPS"), std::string::npos) << "no frames counted on zink: " << caption;
    std::cout << "zink: " << early_kib / 1024 << " MB at 10 s, " << late_kib / 1024 << " MB at 60 s; "
              << caption << "\n";
    EXPECT_LT(late_kib - early_kib, 50 * 1024) << "resident memory grew from " << early_kib << " KiB";
    const double sent = monotonic_seconds();
    send_key(session.display, window, XK_Escape);
    const int status = child_wait(&child, 20.0);
    const double took = monotonic_seconds() - sent;
    ASSERT_NE(status, -1) << "still running 20 s after Escape";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << child_stderr(&child);
    std::cout << "ended " << took << " s after Escape\n";
    // Escape waits for the frame being drawn: about 0.3 s here, longer and uneven on a busy machine,
    // as the caption's rate of the last second says (131,071 calls a frame); a stall is seconds.
    const std::string rate = "#Recursion calls / s: ";
    const size_t from = caption.find(rate);
    double calls = 0.0;
    for (size_t at = from + rate.size();
         from != std::string::npos && at < caption.size() && caption[at] != ' '; at++)
        if (caption[at] >= '0' && caption[at] <= '9') calls = calls * 10 + (caption[at] - '0');
    const double frame = calls > 0 ? 131071.0 / calls : 1.0;
    EXPECT_LT(took, std::max(1.5, 10 * frame)) << "frames of " << frame << " s";
}

// Indirect GLX on a server whose indirect context is empty: the context "opens" but names no
// renderer and draws nothing. The line says so, not that depth bits or double buffering are short.
TEST(GlNoRenderer, EmptyIndirectContextIsReportedAsNoRenderer) {
    XSession indirect = {};
    ASSERT_TRUE(xsession_start(&indirect, {"+extension", "GLX", "+iglx"}));
    XCloseDisplay(indirect.display);  // the test's own connection would not outlive a server crash
    indirect.display = nullptr;
    const std::string text = expect_window_failure(
        TREEVIEW_GL_PATH,
        {"DISPLAY=" + indirect.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LIBGL_ALWAYS_INDIRECT=1",
         // Mesa's fault there, not ours (asan.supp)
         std::string("ASAN_OPTIONS=detect_leaks=0:suppressions=") + TREEVIEW_ASAN_SUPPRESSIONS});
    // Some X servers (Debian 13's Xvfb with Mesa 25) end themselves on the indirect context instead:
    // the program then reports the lost display, and there is no empty context to see here. The
    // server may still be on its way out when the program has said so.
    const bool display_lost = text == "treeview_gl: the display " + indirect.display_name + " went away\n";
    bool server_ended = false;
    for (const double end = monotonic_seconds() + (display_lost ? 20.0 : 0.0);; pause_for(0.02)) {
        server_ended = waitpid(indirect.server_pid, nullptr, WNOHANG) == indirect.server_pid;
        if (server_ended || monotonic_seconds() >= end) break;
    }
    if (server_ended) indirect.server_pid = 0;
    xsession_stop(&indirect);
    if (server_ended)
        GTEST_SKIP() << "the X server ended on the indirect context; the program said: " << text;
    EXPECT_EQ(text,
              "treeview_gl: cannot open an OpenGL window: no working OpenGL renderer (the context names no "
              "vendor, renderer or version)\n");
}

}  // namespace

int main(int argc, char** argv) { return xsession_test_main(argc, argv); }
