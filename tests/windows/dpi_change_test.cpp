// dpi_change_test.exe: the host's window told that its monitor's scale changed (WM_DPICHANGED,
// as Windows sends it when the window is dragged to a monitor of another scale, with the place it
// suggests: the old window scaled by the new factor) keeps its client 1200 x 700 pixels and goes
// where Windows suggests. Prints one line a case; status 0 when every case holds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host.h"

int main(int argc, char** argv) {
    host_init(argc, argv);
    host_select_driver("GDI");
    if (host_open_window(1200, 700, 32, 1, HOST_NO_FULLSCREEN, 0) != 0) return 2;
    HWND window = static_cast<HWND>(host_window_handle());
    int failed = 0;
    const struct {
        UINT dpi;
        RECT suggested;
    } cases[] = {{144, {100, 50, 100 + 1812, 50 + 1101}},
                 {192, {10, 20, 10 + 2416, 20 + 1468}},
                 {96, {300, 200, 300 + 1208, 200 + 734}}};
    for (const auto& change : cases) {
        RECT suggested = change.suggested;
        // Sent to the window's thread, which handles it while this one waits.
        SendMessageA(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(change.dpi, change.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT client;
        RECT outer;
        GetClientRect(window, &client);
        GetWindowRect(window, &outer);
        // The frame is the new scale's around the same client, so the window may differ from the
        // suggested size, but it is placed there: its corner within 16 pixels (half what the frame
        // grew or shrank by when fitted to the client).
        const bool sized = client.right == 1200 && client.bottom == 700;
        const bool placed =
            std::abs(outer.left - suggested.left) <= 16 && std::abs(outer.top - suggested.top) <= 16;
        std::printf("%u dpi, suggested %ld,%ld %ldx%ld: client %ldx%ld, window at %ld,%ld %ldx%ld: %s\n",
                    change.dpi, suggested.left, suggested.top, suggested.right - suggested.left,
                    suggested.bottom - suggested.top, client.right, client.bottom, outer.left, outer.top,
                    outer.right - outer.left, outer.bottom - outer.top, sized && placed ? "ok" : "FAIL");
        failed += !(sized && placed);
    }
    std::fflush(stdout);
    host_shutdown(failed == 0 ? 0 : 1);
}
