// The host's GDI mode in this process, with its window thread on a private X server: captions
// set from this thread, copies shown by the window thread (whole and partial), the GDI layer's
// drawing thread (past its record limit; deleting a bitmap and releasing a window DC wait for it),
// Xlib errors still reaching the handler there was before, real input in order, the event queue's
// limit, the close request. Ends through host_shutdown, with status 1 if any check failed.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "host_gdi.h"
#include "support/xsession.h"
#include "winapi.h"

namespace {

int failures = 0;
XSession session = {};  // the test's own connection, for input and reading the window

#define CHECK(condition, ...)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            failures++;                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                 \
            std::fprintf(stderr, "\n");                                                        \
        }                                                                                      \
    } while (0)

std::vector<WindowEvent> drain_for(double seconds) {
    std::vector<WindowEvent> events;
    const double end = monotonic_seconds() + seconds;
    WindowEvent event;
    while (monotonic_seconds() < end) {
        while (host_next_event(&event)) events.push_back(event);
        usleep(5000);
    }
    return events;
}

int errors_seen = 0;  // by the handler installed before the host's
int count_error(Display*, XErrorEvent*) {
    errors_seen++;
    return 0;
}

// A rectangle filled with one colour (corners in order).
void fill_rectangle(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    BeginPath(dc);
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    EndPath(dc);
    SetDCBrushColor(dc, colour);
    FillPath(dc);
}

// The window shows a copy: waits until the window thread has put one more on screen.
bool wait_shown(uint64_t shown_before) {
    for (int i = 0; i < 2000 && host_gdi_frames_shown() == shown_before; i++) usleep(1000);
    return host_gdi_frames_shown() > shown_before;
}

// Heavy drawing, then a copy into the window: the drawing thread is busy with it for a while.
void heavy_copy(HDC window_dc, HDC dc) {
    for (int i = 0; i < 600; i++) fill_rectangle(dc, i % 7, i % 5, 320 - i % 3, 200, RGB(0, i % 256, 0));
    BitBlt(window_dc, 0, 0, 320, 200, dc, 0, 0, SRCCOPY);
}

void run() {
    char name[] = "gdi_host_test";
    char* argv[] = {name, nullptr};
    XSetErrorHandler(count_error);  // before the host's start: the host's handler goes on top of it
    host_init(1, argv);
    host_select_driver("GDI");
    CHECK(host_open_window(320, 200, 24, 1, 0x84, 0) == 0, "no window");
    void* handle = host_window_handle();
    CHECK(handle != nullptr, "no handle");
    Window window = find_window_of(session.display, getpid(), 10.0);
    CHECK(window != 0, "window not found");
    if (failures > 0) return;

    // A caption set from this thread reaches the window at the window thread's next pass.
    host_set_title("caf\xe9 \x80");
    std::string caption;
    for (int i = 0; i < 200 && caption != "caf\xc3\xa9 \xe2\x82\xac"; i++) {
        usleep(5000);
        caption = window_caption(session.display, window);
    }
    CHECK(caption == "caf\xc3\xa9 \xe2\x82\xac", "caption '%s'", caption.c_str());

    // With no copies coming, a caption change wakes the window thread: it shows within 100 ms,
    // not at the idle pass a second later. Each set as soon as the one before shows (right after
    // a pass, so a missed wake-up costs the whole second); the median of five, for a busy machine.
    std::vector<double> delays;
    for (int i = 0; i < 5; i++) {
        const std::string wanted = "caption " + std::to_string(i);
        const double set = monotonic_seconds();
        host_set_title(wanted.c_str());
        while (window_caption(session.display, window) != wanted && monotonic_seconds() < set + 10.0)
            usleep(1000);
        delays.push_back(monotonic_seconds() - set);
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    CHECK(sorted[2] < 0.1, "captions shown after %.3f %.3f %.3f %.3f %.3f s", delays[0], delays[1], delays[2],
          delays[3], delays[4]);

    // A copy into the window DC shows, whole, once the window thread has put it on screen.
    HDC window_dc = GetDC(static_cast<HWND>(handle));
    HDC canvas = CreateCompatibleDC(window_dc);
    HBITMAP bitmap = CreateCompatibleBitmap(window_dc, 320, 200);
    HGDIOBJ old = SelectObject(canvas, bitmap);
    SelectObject(canvas, GetStockObject(DC_BRUSH));
    SetDCBrushColor(canvas, RGB(255, 0, 0));
    BeginPath(canvas);
    MoveToEx(canvas, 0, 0, nullptr);
    LineTo(canvas, 320, 0);
    LineTo(canvas, 320, 200);
    LineTo(canvas, 0, 200);
    EndPath(canvas);
    FillPath(canvas);
    const uint64_t shown = host_gdi_frames_shown();
    CHECK(BitBlt(window_dc, 0, 0, 320, 200, canvas, 0, 0, SRCCOPY), "BitBlt to the window failed");
    for (int i = 0; i < 200 && host_gdi_frames_shown() == shown; i++) usleep(1000);
    CHECK(host_gdi_frames_shown() > shown, "the copy was never shown");
    const Pixels shot = grab_window(session.display, window);
    int red = 0;
    for (uint32_t p : shot.rgb) red += p == 0xFF0000;
    CHECK(red == 320 * 200, "%d of %d pixels red", red, 320 * 200);

    // A part of the window: the rest keeps what the window showed.
    fill_rectangle(canvas, 0, 0, 320, 200, RGB(0, 0, 255));
    const uint64_t before_part = host_gdi_frames_shown();
    CHECK(BitBlt(window_dc, 100, 50, 60, 40, canvas, 7, 9, SRCCOPY), "partial BitBlt failed");
    CHECK(wait_shown(before_part), "the partial copy was never shown");
    const Pixels part = grab_window(session.display, window);
    int blue_inside = 0;
    int red_outside = 0;
    for (int y = 0; y < part.height; y++) {
        for (int x = 0; x < part.width; x++) {
            const bool inside = x >= 100 && x < 160 && y >= 50 && y < 90;
            if (inside) blue_inside += part.at(x, y) == 0x0000FF;
            if (!inside) red_outside += part.at(x, y) == 0xFF0000;
        }
    }
    CHECK(blue_inside == 60 * 40 && red_outside == 320 * 200 - 60 * 40, "%d blue inside, %d red outside",
          blue_inside, red_outside);

    // Past the drawing thread's record limit (8,192 calls) with no copy into the window: one strip
    // a call, row i % 200, columns 0 to i % 320, each in its own colour; the last over a pixel wins.
    fill_rectangle(canvas, 0, 0, 320, 200, RGB(255, 255, 255));
    std::vector<uint32_t> expected(320 * 200, 0xFFFFFF);
    for (int i = 0; i < 9000; i++) {
        const int row = i % 200;
        const int right = i % 320 + 1;
        const COLORREF colour = RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7);
        fill_rectangle(canvas, 0, row, right, row + 1, colour);
        for (int x = 0; x < right; x++)
            expected[row * 320 + x] =
                static_cast<uint32_t>(i & 0xFF) << 16 | static_cast<uint32_t>(i >> 8 & 0xFF) << 8 | 7;
    }
    int width = 0;
    int height = 0;
    const uint32_t* drawn = gdi_bitmap_pixels(canvas, &width, &height);
    CHECK(drawn != nullptr && std::vector<uint32_t>(drawn, drawn + 320 * 200) == expected,
          "9,000 strips past the record limit drawn wrongly");

    // Deleting a bitmap and releasing a window DC return once the copies from them are taken.
    HDC second_canvas = CreateCompatibleDC(window_dc);
    HBITMAP second_bitmap = CreateCompatibleBitmap(window_dc, 320, 200);
    HGDIOBJ second_old = SelectObject(second_canvas, second_bitmap);
    SelectObject(second_canvas, GetStockObject(DC_BRUSH));
    const uint64_t taken_before_delete = host_gdi_copies_taken();
    heavy_copy(window_dc, second_canvas);
    SelectObject(second_canvas, second_old);
    CHECK(DeleteObject(second_bitmap), "DeleteObject failed");
    CHECK(host_gdi_copies_taken() == taken_before_delete + 1, "the bitmap went before its copy was taken");
    DeleteDC(second_canvas);
    HDC second_window_dc = GetDC(static_cast<HWND>(handle));
    const uint64_t taken_before_release = host_gdi_copies_taken();
    heavy_copy(second_window_dc, canvas);
    CHECK(ReleaseDC(static_cast<HWND>(handle), second_window_dc) == 1, "ReleaseDC failed");
    CHECK(host_gdi_copies_taken() == taken_before_release + 1,
          "the DC was released before its copy was taken");

    // Xlib errors of any connection in this process: the harmless wake-up to a destroyed window
    // (BadWindow from X_SendEvent) is the host's to drop, every other reaches the handler there
    // was before the host's start.
    const XErrorHandler current = XSetErrorHandler(count_error);
    XSetErrorHandler(current);  // the host's (with SDL's on top), as it was
    CHECK(current != count_error, "the host installed no error handler");
    constexpr Window NO_WINDOW = 0x7FFFFF0;  // an id no client was given
    errors_seen = 0;
    XMapWindow(session.display, NO_WINDOW);
    XSync(session.display, False);
    CHECK(errors_seen == 1, "%d errors reached the earlier handler, 1 expected", errors_seen);
    XEvent wake_up = {};
    wake_up.xclient.type = ClientMessage;
    wake_up.xclient.window = NO_WINDOW;
    wake_up.xclient.format = 32;
    XSendEvent(session.display, NO_WINDOW, False, NoEventMask, &wake_up);
    XSync(session.display, False);
    CHECK(errors_seen == 1, "the wake-up's BadWindow reached the earlier handler");

    // Real keys in order: a first press, then its release.
    drain_for(0.2);
    send_key(session.display, window, XK_a);
    std::vector<WindowEvent> keys;
    for (const WindowEvent& e : drain_for(0.5)) {
        if (e.type >= 1 && e.type <= 3) keys.push_back(e);
    }
    CHECK(keys.size() == 2, "%zu key events", keys.size());
    if (keys.size() == 2) {
        CHECK(keys[0].type == HOST_EVENT_KEY_DOWN && keys[0].data[0] == 0x1E, "first %d %d", keys[0].type,
              keys[0].data[0]);
        CHECK(keys[1].type == HOST_EVENT_KEY_OTHER && keys[1].data[3] == 1, "then %d", keys[1].type);
    }
    CHECK(std::string(host_read_key()) == "a", "key buffer");

    // A flood of pointer moves keeps the newest 127, in order.
    XTestFakeMotionEvent(session.display, -1, 0, 0, CurrentTime);
    XSync(session.display, False);
    drain_for(0.3);
    XWindowAttributes where;
    XGetWindowAttributes(session.display, window, &where);
    for (int i = 0; i < 300; i++)
        XTestFakeMotionEvent(session.display, -1, where.x + 10 + i % 200, where.y + 10 + i / 200,
                             CurrentTime);
    XSync(session.display, False);
    usleep(500000);
    std::vector<WindowEvent> moves;
    WindowEvent event;
    while (host_next_event(&event)) moves.push_back(event);
    CHECK(moves.size() == HOST_EVENT_QUEUE_SIZE, "%zu events waited", moves.size());
    bool in_order = true;
    for (size_t i = 1; i < moves.size(); i++) {
        if (moves[i].type == HOST_EVENT_MOUSE_MOVE && moves[i - 1].type == HOST_EVENT_MOUSE_MOVE &&
            moves[i].data[0] + moves[i].data[1] * 1000 <=
                moves[i - 1].data[0] + moves[i - 1].data[1] * 1000) {
            in_order = false;
        }
    }
    CHECK(in_order, "moves out of order");
    if (!moves.empty()) CHECK(moves.back().type == HOST_EVENT_MOUSE_MOVE, "last event %d", moves.back().type);

    // The close request: a key and an event, and the window stays.
    while (host_read_key()[0] != 0) {
    }
    send_close_request(session.display, window);
    bool closed = false;
    for (const WindowEvent& e : drain_for(0.5)) closed = closed || e.type == HOST_EVENT_CLOSE;
    CHECK(closed, "no close event");
    CHECK(std::string(host_read_key()) == "\xffk", "no close key");
    CHECK(host_window_handle() == handle, "the window went away");

    SelectObject(canvas, old);
    DeleteObject(bitmap);
    DeleteDC(canvas);
    ReleaseDC(static_cast<HWND>(handle), window_dc);
}

}  // namespace

int main() {
    unsetenv("DISPLAY");
    if (!xsession_for_this_process()) return 1;
    session.display = XOpenDisplay(nullptr);
    if (session.display == nullptr) return 1;
    run();
    std::fprintf(stderr, "%s\n", failures == 0 ? "all checks passed" : "checks failed");
    host_shutdown(failures == 0 ? 0 : 1);
}
