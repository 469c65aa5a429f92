// bench_pause.cpp - the bare page of the web benchmark (bench_pause.html): treeview_gdi's pass
// with nothing drawn, the same caption count, event test and 10 ms pause through the same host,
// so the ceiling the browser's timer sets shows next to the viewer's page.
#include <cstdio>

#include "host.h"

int main(int argc, char** argv) {
    host_init(argc, argv);
    host_select_driver("GDI");
    host_open_window(1200, 700, 24, 1, HOST_NO_FULLSCREEN | HOST_RAISED_PRIORITY, 0);
    const char* caption_base = "pause / FPS: ";
    host_set_title(caption_base);
    uint32_t frames_this_second = 0;
    WindowEvent event = {};
    double window_start = host_seconds();
    for (;;) {
        if (host_seconds() - window_start > TITLE_WINDOW_SECONDS) {
            char caption[64];
            std::snprintf(caption, sizeof caption, "%s%u", caption_base, frames_this_second);
            host_set_title(caption);
            frames_this_second = 0;
            window_start = host_seconds();
        } else {
            frames_this_second++;
        }
        if (host_next_event(&event) && (event.type == HOST_EVENT_KEY_DOWN || event.type == HOST_EVENT_CLOSE)) break;
        host_sleep_ms(10);
    }
    host_shutdown(0);
}
