// treeview_gdi as a user meets it: a real window on a private X server, real keys, a real close
// request, covering and focus changes, and what the window shows compared with the canvas.
#include "support/viewer_window.h"

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <regex>

#include "gdi_viewer.h"
#include "support/canvas_frames.h"

XSession session;

namespace {

void pause_for(double seconds) {
    const double end = monotonic_seconds() + seconds;
    while (monotonic_seconds() < end) usleep(10000);
}


class GdiWindow : public ViewerWindow {
protected:
    const char* program() const override { return TREEVIEW_GDI_PATH; }

    // Freezes the program, reads the window and finds the frame it shows.
    int frame_on_screen() {
        kill(child.pid, SIGSTOP);
        const Pixels shot = grab_window(session.display, window);
        kill(child.pid, SIGCONT);
        EXPECT_EQ(shot.width, GDI_WINDOW_WIDTH);
        EXPECT_EQ(shot.height, GDI_WINDOW_HEIGHT);
        if (shot.width != GDI_WINDOW_WIDTH || shot.height != GDI_WINDOW_HEIGHT) return 0;
        return matching_frame(shot, 5000);
    }
};

TEST_F(GdiWindow, CaptionBeforeAndAfterTheFirstUpdate) {
    start();
    // The window opens with the program's name; the viewer's caption follows at the window
    // thread's next pass, and the first count a little more than 0.99 s after the loop starts.
    const double seen = monotonic_seconds();
    std::string caption;
    double first_own = 0.0;
    while (monotonic_seconds() < seen + 3.0 && first_own == 0.0) {
        caption = window_caption(session.display, find_window_of(session.display, child.pid, 1.0));
        if (caption.rfind("GDI Verdalune", 0) == 0) first_own = monotonic_seconds();
        usleep(2000);
    }
    ASSERT_NE(first_own, 0.0) << "caption: '" << caption << "'";
    if (first_own < seen + 0.8) {
        EXPECT_EQ(caption, "GDI Verdalune v2.5 / FPS: ");
    }
    pause_for(2.5);
    caption = window_caption(session.display, find_window_of(session.display, child.pid, 1.0));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(caption, match, std::regex("GDI Verdalune v2\\.5 / FPS: (0|[1-9][0-9]*)"))) << caption;
    std::cout << "caption after 2.5 s: " << caption << "\n";
    EXPECT_LT(std::stoi(match[1]), 100) << "the 10 ms pause caps a window below 100 passes";
    send_key(session.display, window, XK_a);
    expect_exit_status(0);
}

TEST_F(GdiWindow, WindowShowsTheCanvas) {
    start();
    expect_client_area(1200, 700);
    pause_for(1.0);
    EXPECT_GT(frame_on_screen(), 0) << "the window shows no frame's canvas";
    send_key(session.display, window, XK_space);
    expect_exit_status(0);
}

TEST_F(GdiWindow, WholePictureAgainAfterCoveringAndFocusChanges) {
    start();
    pause_for(0.5);
    Display* display = session.display;
    Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    pause_for(0.3);
    XUnmapWindow(display, cover);
    XSync(display, False);
    pause_for(0.3);
    EXPECT_GT(frame_on_screen(), 0) << "not the whole picture after uncovering";

    XMapWindow(display, cover);
    XLowerWindow(display, cover);
    XSync(display, False);
    pause_for(0.2);
    XSetInputFocus(display, cover, RevertToParent, CurrentTime);
    XSync(display, False);
    pause_for(0.2);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    pause_for(0.3);
    EXPECT_GT(frame_on_screen(), 0) << "not the whole picture after a focus change";
    XDestroyWindow(display, cover);
    XSync(display, False);
    send_key(session.display, window, XK_Return);
    expect_exit_status(0);
}

TEST_F(GdiWindow, CloseRequestEndsIt) {
    start();
    send_close_request(session.display, window);
    expect_exit_status(0);
}

TEST(GdiNoDisplay, SaysWhyAndEndsWithStatusOne) {
    EXPECT_EQ(expect_window_failure(TREEVIEW_GDI_PATH, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
              "treeview_gdi: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

}  // namespace

int main(int argc, char** argv) {
    return xsession_test_main(argc, argv);
}
