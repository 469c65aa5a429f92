// The host's GDI mode in this process, with its window thread on a private X server: captions
// set from this thread, copies shown by the window thread, real input in order, the event queue's
// limit, the close request. Ends through host_shutdown, with status 1 if any check failed.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with it
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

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

void run() {
    char name[] = "gdi_host_test";
    char* argv[] = {name, nullptr};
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
