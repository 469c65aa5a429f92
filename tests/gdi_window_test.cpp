// treeview_gdi as a user meets it: a real window on a private X server, real keys, a real close
// request, covering and focus changes, and what the window shows compared with the canvas.
#include "support/viewer_window.h"

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "gdi_viewer.h"
#include "support/canvas_frames.h"

// Standing outside the unnamed namespace, this object has external linkage, so support code linked
// into the test can use the same session.
XSession session;

namespace {

class GdiWindow : public ViewerWindow {
protected:
    const char* program() const override { return TREEVIEW_GDI_PATH; }

    // The tests read a result above 0 as the number of a frame whose canvas equals what the window
    // shows.
    int frame_on_screen() { return frozen_frame(child.pid, session.display, window, 5000); }
};

TEST_F(GdiWindow, CaptionBeforeAndAfterTheFirstUpdate) {
    start();
    const std::string caption = expect_gdi_captions(3.0);
    size_t at = 0;
    std::string fps;
    // Each step starts where the one before stopped, and the last condition rejects anything after
    // the number. It is an ASSERT because std::stoi below throws when there are no digits.
    ASSERT_TRUE(take_text(caption, &at, "GDI Verdalune v2.5 / FPS: ") && take_count(caption, &at, "", &fps) &&
                at == caption.size())
        << caption;
    std::cout << "caption after 2.5 s: " << caption << "\n";
    EXPECT_LT(std::stoi(fps), 100) << "the 10 ms pause caps a window below 100 passes";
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
    // Larger than the viewer's 1200 by 700 client area and placed at the screen's corner, so that
    // raising it hides the viewer.
    Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
    XMapRaised(display, cover);
    // XSync waits until the server has handled this connection's requests, but not until the
    // viewer has reacted; the pauses are for that.
    XSync(display, False);
    pause_for(0.3);
    XUnmapWindow(display, cover);
    XSync(display, False);
    pause_for(0.3);
    EXPECT_GT(frame_on_screen(), 0) << "not the whole picture after uncovering";

    // The cover has to be mapped again because X refuses the input focus to a window that is not
    // viewable. Lowering it keeps it beneath the viewer, so this half of the test is about focus
    // alone.
    XMapWindow(display, cover);
    XLowerWindow(display, cover);
    XSync(display, False);
    pause_for(0.2);
    XSetInputFocus(display, cover, RevertToParent, CurrentTime);
    XSync(display, False);
    pause_for(0.2);
    // Giving the focus back completes the change, and the picture is checked after both the loss
    // and the return.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    pause_for(0.3);
    EXPECT_GT(frame_on_screen(), 0) << "not the whole picture after a focus change";
    XDestroyWindow(display, cover);
    XSync(display, False);
    send_key(session.display, window, XK_Return);
    expect_exit_status(0);
}

// F10 and Alt alone are the window system's keys: the viewer keeps running; the next key ends it.
TEST_F(GdiWindow, F10AndAltAloneDoNotEndIt) {
    start();
    pause_for(0.5);
    send_key(session.display, window, XK_F10);
    send_key(session.display, window, XK_Alt_L);
    pause_for(0.5);
    // child_wait gives -1 while the process is still running. The ordinary key that follows must
    // end it, which also proves that key presses were reaching the viewer.
    EXPECT_EQ(child_wait(&child, 0.1), -1) << "ended by F10 or Alt";
    send_key(session.display, window, XK_b);
    expect_exit_status(0);
}

TEST_F(GdiWindow, CloseRequestEndsIt) {
    start();
    send_close_request(session.display, window);
    expect_exit_status(0);
}

// Uses no fixture, since no window ever appears. The expected text holds only when both display
// variables are absent, so both are in the list handed over.
TEST(GdiNoDisplay, SaysWhyAndEndsWithStatusOne) {
    EXPECT_EQ(
        expect_window_failure(TREEVIEW_GDI_PATH, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
        "treeview_gdi: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

}  // namespace

int main(int argc, char** argv) { return xsession_test_main(argc, argv); }
