// How a program in the host's GDI mode ends. Run without arguments, the tests: host_shutdown while
// the GDI layer's drawing thread may still be copying the last frame into the window (the window's
// DC never released, as host.h allows), run many times with more and more drawing before that
// copy, each run ending with status 0 and nothing said (the sanitizer builds report a copy into
// freed pictures). Run with "full-screen", a program for display_mode_tests: a 1200 x 700 GDI
// window with full screen allowed, drawing frames until a key or a close request.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"
#include "support/xsession.h"
#include "winapi.h"

namespace {

constexpr int WIDTH = 1200;
constexpr int HEIGHT = 700;

// A frame of `fills` squares over most of the canvas, copied to the window.
void draw_frame(HDC window_dc, HDC canvas, int fills, int frame) {
    BitBlt(canvas, 0, 0, WIDTH, HEIGHT, canvas, 0, 0, WHITENESS);
    for (int i = 0; i < fills; i++) {
        const int inset = (i * 7 + frame) % 100;
        BeginPath(canvas);
        MoveToEx(canvas, inset, inset, nullptr);
        LineTo(canvas, WIDTH - inset, inset);
        LineTo(canvas, WIDTH - inset, HEIGHT - inset);
        LineTo(canvas, inset, HEIGHT - inset);
        EndPath(canvas);
        SetDCBrushColor(canvas, RGB(static_cast<uint8_t>(i * 40), 100, 0));
        FillPath(canvas);
    }
    BitBlt(window_dc, 0, 0, WIDTH, HEIGHT, canvas, 0, 0, SRCCOPY);
}

struct Window {
    HWND handle;
    HDC dc;
    HDC canvas;
};

Window open_window(uint32_t flags) {
    char name[] = "gdi_host_end_tests";
    char* argv[] = {name, nullptr};
    host_init(1, argv);
    host_select_driver("GDI");
    if (host_open_window(WIDTH, HEIGHT, 24, 1, flags, 0) != 0) std::exit(3);
    Window window;
    window.handle = static_cast<HWND>(host_window_handle());
    window.dc = GetDC(window.handle);
    window.canvas = CreateCompatibleDC(window.dc);
    SelectObject(window.canvas, CreateCompatibleBitmap(window.dc, WIDTH, HEIGHT));
    SelectObject(window.canvas, GetStockObject(DC_BRUSH));
    return window;
}

[[noreturn]] void shutdown_while_copying(int fills) {
    const Window window = open_window(0x84);
    draw_frame(window.dc, window.canvas, 1, 0);
    draw_frame(window.dc, window.canvas, fills, 1);
    host_shutdown(0);  // the last copy may not have been made yet
}

[[noreturn]] void full_screen_allowed() {
    const Window window = open_window(0x80);
    WindowEvent event = {};
    for (int frame = 0;; frame++) {
        draw_frame(window.dc, window.canvas, 1, frame);
        if (host_next_event(&event) && (event.type == HOST_EVENT_KEY_DOWN || event.type == HOST_EVENT_CLOSE))
            break;
        host_sleep_ms(10);
    }
    host_shutdown(0);
}

TEST(GdiHostEnd, ShutdownWhileTheLastCopyIsStillBeingDrawn) {
    // From no drawing before the last copy to about a frame's worth of the viewer's and more, so
    // that some runs shut down before the copy, some during it and some after.
    for (int fills = 0; fills <= 60; fills += 3) {
        SCOPED_TRACE("fills before the last copy: " + std::to_string(fills));
        ChildProcess child = {};
        ASSERT_TRUE(
            child_start(&child, "/proc/self/exe", {}, {"shutdown-while-copying", std::to_string(fills)}));
        const int status = child_wait(&child, 60.0);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(child_stderr(&child), "");
        child_kill(&child);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "shutdown-while-copying") == 0)
        shutdown_while_copying(std::atoi(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "full-screen") == 0) full_screen_allowed();
    ::testing::InitGoogleTest(&argc, argv);
    unsetenv("DISPLAY");
    if (!xsession_for_this_process()) return 1;
    return RUN_ALL_TESTS();
}
