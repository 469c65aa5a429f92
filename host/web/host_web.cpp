// host_web.cpp - the host services in a web browser page (emscripten): start-up, captions, the
// clock, the pause, the ?hold=N page parameter and shutdown. The OpenGL mode's canvas is in
// host_web_gl.cpp, the GDI mode's in host_web_gdi.cpp, the keyboard and focus in host_web_keys.cpp;
// the four share host_web.h and nothing else includes it. The page itself is shell.html.
//
// Platform: any browser with WebAssembly, single-threaded, from a plain static file server (no
// special headers). Depends on emscripten's runtime (ASYNCIFY for the pause, html5.h for keys)
// and the shared input code (host_input.cpp); never on SDL.
// Limits: one canvas per page, its size fixed by host_open_window; there is no close request (a
// closed tab simply ends), no full screen, no screen saver to hold off, no mouse events. The
// caption goes to document.title and, exactly (document.title drops a trailing blank), to the
// page's caption line. The clock is performance.now, whose resolution the browser may coarsen.
// The pause is a timer, which the browser may stretch: 10 ms take about 10.7 ms in chromium here.
#include "host_web.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>

// ---- module state ------------------------------------------------------------------------------

HostWebState host;

// ---- functions: the page -----------------------------------------------------------------------

// clang-format off
EM_JS(void, page_program_name, (char* out, int size), {
    var file = location.pathname.split('/').pop() || 'treeview';
    var dot = file.lastIndexOf('.');
    if (dot > 0) file = file.substring(0, dot);
    stringToUTF8(file, out, size);
});

// ?hold=N with N a whole number from 1 to 1000000; anything else is no hold.
EM_JS(int, page_hold_frame, (), {
    var text = new URLSearchParams(location.search).get('hold');
    if (text === null) return 0;
    if (!/^[0-9]{1,7}$/.test(text) || +text < 1 || +text > 1000000) {
        console.warn('hold=' + text + ' ignored: a whole number from 1 to 1000000 is wanted');
        return 0;
    }
    return +text;
});

EM_JS(void, page_set_caption, (const char* utf8), {
    var text = UTF8ToString(utf8);
    document.title = text;
    var line = document.getElementById('caption');
    if (line) line.textContent = text;
    // The last captions and when each was set (performance.now), for anyone timing them.
    var times = window.treeviewCaptionTimes || (window.treeviewCaptionTimes = []);
    var texts = window.treeviewCaptions || (window.treeviewCaptions = []);
    times.push(performance.now());
    texts.push(text);
    if (times.length > 64) times.shift();
    if (texts.length > 64) texts.shift();
});

EM_JS(void, page_status, (const char* utf8), {
    var line = document.getElementById('status');
    if (line) line.textContent = UTF8ToString(utf8);
});

// Why the program cannot run: the status line and window.treeviewError (shell.html).
EM_JS(void, page_cannot_run, (const char* utf8), {
    var text = UTF8ToString(utf8);
    if (window.treeviewCannotRun) window.treeviewCannotRun(text, true);  // already on the console
    else page_status(utf8);
});

EM_JS(void, page_held, (int frame), { window.treeviewHeld = frame; });

EM_JS(void, page_frames, (double count), { window.treeviewFrames = count; });

EM_JS(void, page_ended, (int status), {
    window.treeviewExitStatus = status;
    document.documentElement.dataset.exitStatus = status;
});
// clang-format on

void host_web_fail_line(const char* what, const char* why) {
    char line[256];
    std::snprintf(line, sizeof line, "%s: cannot open %s: %s", host.program_name, what, why);
    std::fprintf(stderr, "%s\n", line);
    page_cannot_run(line);
}

// ---- functions: start-up, window, captions -----------------------------------------------------

// Waits (the page stays live) until a key goes down once the held frame has been shown; the key
// is then read as usual, so the frame on the page when the program ends on it is the held one
// (focus changes meanwhile are not queued: they would be read first).
void host_web_before_read() {
    if (host.hold_frame == 0 || host.frames_shown < host.hold_frame) return;
    page_held(static_cast<int>(host.hold_frame));
    host.holding = true;
    while (!host.key_pressed) {
        emscripten_sleep(20);
        if (host.while_held != nullptr) host.while_held();
    }
    host.holding = false;
    host.hold_frame = 0;
    page_held(0);
}

void host_init(int argc, char** argv) {
    (void)argc;
    (void)argv;
    page_program_name(host.program_name, sizeof host.program_name);
    host.hold_frame = static_cast<uint32_t>(page_hold_frame());
}

void host_select_driver(const char* name) {
    host.gdi_driver = name != nullptr && std::strcmp(name, "GDI") == 0;
}

static void show_title() {
    char utf8[HOST_TITLE_UTF8_SIZE];
    host_ansi_to_utf8(host.title_given ? host.title : host.program_name, utf8, sizeof utf8);
    page_set_caption(utf8);
}

int host_open_window(int width, int height, int depth, int pages, uint32_t flags, int refresh_rate) {
    (void)pages;
    (void)refresh_rate;
    char why[160] = "";
    const bool opengl = (flags & HOST_OPENGL) != 0;
    const char* what = opengl ? "an OpenGL window" : "a window";
    if (host.window_open) {
        host_web_fail_line(what, "a window is already open");
        return 1;
    }
    const bool depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 15 ||
                          depth == 16 || depth == 24 || depth == 32;
    if (width <= 0 || height <= 0 || !depth_ok) {
        host_web_fail_line(what, "unsupported size or colour depth");
        return 1;
    }
    const bool opened = opengl ? host_web_open_gl_canvas(width, height, why, sizeof why)
                               : host_web_open_gdi_canvas(width, height, why, sizeof why);
    if (!opened) {
        host_web_fail_line(what, why);
        return 1;
    }
    host.window_open = true;
    host.opengl = opengl;
    host.width = width;
    host.height = height;
    show_title();
    host_web_listen_for_keys();
    return 0;
}

void host_set_title(const char* text) {
    std::snprintf(host.title, sizeof host.title, "%s", text != nullptr ? text : "");
    host.title_given = true;
    if (host.window_open) show_title();
}

void* host_window_handle() { return host.window_open ? &host : nullptr; }

void host_web_frame_shown() {
    host.frames_shown++;
    page_frames(static_cast<double>(host.frames_shown));
    if (host.frames_shown == host.hold_frame) host.key_pressed = false;  // only a later key ends the hold
}

// ---- functions: clock, pause, shutdown ---------------------------------------------------------

double host_seconds() { return emscripten_get_now() / 1000.0; }

void host_sleep_ms(int milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    const double start = emscripten_get_now();
    if (host.work_in_pause != nullptr) {
        void (*work)() = host.work_in_pause;
        host.work_in_pause = nullptr;
        work();  // the drawing the desktop does on another thread meanwhile
    }
    const double left = milliseconds - (emscripten_get_now() - start);
    emscripten_sleep(left > 0 ? static_cast<unsigned>(left + 0.5) : 0);
}

void host_shutdown(int status) {
    host_web_stop_listening();
    host.hold_frame = 0;
    host_input_reset();
    if (host.window_open) {
        char line[128];
        std::snprintf(line, sizeof line, "%s ended (exit status %d)", host.program_name, status);
        page_status(line);
    }
    page_ended(status);
    std::fflush(nullptr);
    emscripten_force_exit(status);
    __builtin_unreachable();
}
