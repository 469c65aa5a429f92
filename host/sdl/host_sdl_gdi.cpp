// host_sdl_gdi.cpp - the "GDI" mode: a window thread that creates and owns the window, handles its
// messages, paints the host's black surface on exposure and focus changes, and shows the copies
// the GDI layer hands it (host_gdi.h). Between passes it sleeps until the display connection (X11
// or Wayland) has something to read or another thread wakes it through an eventfd: a copy, a
// caption, the end, or a signal waiting for the display mode to be put back. Depends on SDL2,
// Xlib and libwayland-client (only to wait on the connections SDL opened).
//
// On X11 the window surface is SDL's shared-memory image in the display's own format: 32-bit
// pixels are copied, 16-bit ones converted (host_sdl_pixels.cpp), both only in the columns that
// changed (whole under Xwayland). Where SDL has no shared-memory image for the display (30-bit
// visuals), and on Wayland, SDL's renderer serves a 32-bit surface instead.
// A window the desktop made another size (tiled, a kiosk) shows the whole picture where host_fit.h
// puts it, the rest black (the host's own surface), the whole window rewritten with every copy; so
// does a surface of more pixels than the window has units (an output scale of 2, where SDL makes
// the surface the buffer's size), the picture doubled there by nearest samples.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <SDL_syswm.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host_fit.h"
#include "host_gdi.h"
#include "host_sdl.h"

// ---- module state ------------------------------------------------------------------------------

// The pictures handed from the blitting thread to the window thread, and the window thread itself.
// Three whole pictures (0x00RRGGBB rows, width x height). The thread that blits (one at a time: the
// GDI layer's drawing thread, or the viewer's) fills frames[writing] unlocked, then swaps it with
// frames[waiting]; the window thread swaps frames[waiting] with frames[showing] and shows that one
// unlocked. Neither waits for the other beyond a swap; a copy that comes while one is shown replaces
// the one still waiting. host.lock guards what is not atomic.
struct GdiState {
    uint32_t* frames[3];
    InkedColumns* frames_inked[3];  // per row of each picture: outside these columns it is white
    int writing;                    // the blitting thread's own; changed only under the lock
    int waiting;
    int showing;
    bool present_pending;  // frames[waiting] is newer than what the window shows
    // A copy is being made into frames[writing]; the pictures are freed only when none is, and no
    // copy starts once they are to be freed.
    bool copying;
    bool pictures_closing;
    std::condition_variable copy_done;
    pthread_t thread;
    std::atomic<bool> gdi_quit;
    std::atomic<uint64_t> frames_shown;
    std::atomic<uint64_t> copies_taken;
};
// Never destroyed, as the host's state: the drawing thread may use it until the process ends.
static GdiState& gdi = *new GdiState();


struct Opening {
    std::mutex lock;
    std::condition_variable changed;
    bool done;  // the window thread has opened the window or given up
    bool opened;
    char why[512];
};
// Never destroyed: the viewer's thread may still wait on it when another thread ends the process.
static Opening& opening = *new Opening();

// What the window surface holds: the picture shown last, row by row as its inked columns say,
// while `surface` is still the window's surface; any window event makes it unknown.
// Under Xwayland every copy goes whole: it hands the compositor buffers of its own, and one it
// makes anew (after the map, a new size) holds only what was put since, which leaves the picture
// black outside the changed columns (docs/desktops.md, "Through Xwayland").
static struct {
    SDL_Surface* surface;
    InkedColumns* inked;  // host.height rows
    bool whole_copies;
} shown;

// How pixels go into the window surface; remade whenever SDL gives a new surface.
static struct {
    SDL_Surface* surface;
    PixelWriter writer;
} target;

// A surface of another size than the picture: where the picture goes in it, and which picture
// column and row each of its pixels shows; remade when the surface, its size or the window's size
// changes. The window thread's own.
static struct {
    SDL_Surface* surface;
    int surface_width;
    int surface_height;
    int window_width;  // in the window system's units, which the fit rule counts in
    int window_height;
    FitRect place;
    int* columns;    // place.width source columns
    int* rows;       // place.height source rows
    uint32_t* line;  // one scaled row, place.width pixels
} fitted;

// ---- functions: the window thread --------------------------------------------------------------

// What the window thread sleeps on between passes: the display connection, as SDL's window has it,
// and an eventfd that other threads (and the signal handler) write to. Never closed: a signal may
// come at any time.
static std::atomic<int> wake_fd = -1;
static struct {
    Display* x11;
    wl_display* wayland;
    int fd;  // the connection's, or -1
} connection = {nullptr, nullptr, -1};

// With nothing to read and nobody waking it, the thread still runs a pass this often: SDL's event
// pump does its own periodic work (it keeps the screen saver off every 30 s).
constexpr int IDLE_PASS_MS = 1000;

void host_sdl_wake_window_thread() {
    const int fd = wake_fd.load();
    const uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // the counter is full: the thread is woken anyway
    }
}

static void find_connection() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    connection = {nullptr, nullptr, -1};
    if (!SDL_GetWindowWMInfo(host.window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) {
        connection.x11 = info.info.x11.display;
        connection.fd = ConnectionNumber(connection.x11);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
        connection.wayland = info.info.wl.display;
        connection.fd = wl_display_get_fd(connection.wayland);
    }
}

// Sleeps until the connection has something to read, another thread wakes this one or the idle
// pass is due; at once when events already wait in SDL's, Xlib's or Wayland's own queues.
static void wait_for_work() {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    bool reading = false;
    if (connection.x11 != nullptr) {
        if (XEventsQueued(connection.x11, QueuedAfterFlush) > 0) return;
    } else if (connection.wayland != nullptr) {
        if (wl_display_prepare_read(connection.wayland) != 0) return;  // events wait to be handled
        reading = true;
        wl_display_flush(connection.wayland);
    }
    pollfd fds[2] = {{wake_fd.load(), POLLIN, 0}, {connection.fd, POLLIN, 0}};
    poll(fds, connection.fd >= 0 ? 2 : 1, IDLE_PASS_MS);
    if (reading) wl_display_cancel_read(connection.wayland);  // SDL's pump reads them itself
    uint64_t count = 0;
    if ((fds[0].revents & POLLIN) && read(fds[0].fd, &count, sizeof count) < 0) {
        // another pass took it
    }
}

// The window's surface, as SDL has it now (a changed window size gives a new one), when it is one
// this thread can write pixels into.
static SDL_Surface* window_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(host.window);
    if (surface != target.surface) {
        target.surface = nullptr;
        if (surface == nullptr || !host_sdl_pixel_writer_for(surface->format, &target.writer)) return nullptr;
        target.surface = surface;
    }
    return target.surface;
}

// The host's own surface is black; it covers the client area until the viewer's next copy.
static void paint_black() {
    SDL_Surface* surface = window_surface();
    if (surface == nullptr) return;
    for (int y = 0; y < surface->h; y++) {
        std::memset(static_cast<char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch, 0,
                    static_cast<size_t>(surface->w) * surface->format->BytesPerPixel);
    }
    SDL_UpdateWindowSurface(host.window);
}

void host_sdl_gdi_window_event(const SDL_WindowEvent& window) {
    shown.surface = nullptr;  // a new size, an exposure: the next copy goes whole
    switch (window.event) {
        case SDL_WINDOWEVENT_EXPOSED: paint_black(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Raised priority only while active; where the system refuses, it stays normal.
            if (host.flags & HOST_RAISED_PRIORITY) SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
            paint_black();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (host.flags & HOST_RAISED_PRIORITY) SDL_SetThreadPriority(SDL_THREAD_PRIORITY_NORMAL);
            paint_black();
            break;
        default: break;
    }
}

static void finish_opening(bool opened, const char* why) {
    std::lock_guard<std::mutex> hold(opening.lock);
    opening.done = true;
    opening.opened = opened;
    std::snprintf(opening.why, sizeof opening.why, "%s", why);
    opening.changed.notify_all();
}

// A hidden window and its surface, or false with SDL's reason.
static bool window_with_surface(char* why, size_t why_size) {
    const int display = host_sdl_display_under_pointer();
    // At an output scale of 2 (Wayland, where SDL's renderer serves the surface) its buffer has the
    // output's resolution, so the compositor does not blur it with its own scaling. Where SDL keeps
    // the surface at the window's size its renderer doubles it (nearest, this hint); where it makes
    // the surface itself the buffer's size the copy doubles it (show_fitted). Which SDL releases
    // do which: docs/desktops.md, "host/sdl/host_sdl_gdi.cpp".
    // X11 has no such scale: nothing changes there.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    host.window =
        SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                         host.width, host.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Surface* surface = host.window != nullptr ? SDL_GetWindowSurface(host.window) : nullptr;
    if (surface != nullptr && window_surface() != nullptr) return true;
    if (host.window == nullptr || surface == nullptr) {
        std::snprintf(why, why_size, "%s", SDL_GetError());
    } else {
        std::snprintf(why, why_size, "the window surface's pixel format %s cannot be written",
                      SDL_GetPixelFormatName(surface->format->format));
    }
    if (why[0] == 0) std::snprintf(why, why_size, "the window system gave no window surface");
    host_sdl_close_window();
    return false;
}

static bool create_window(char* why, size_t why_size) {
    if (!host_sdl_start_video(why, why_size)) return false;
    // On X11 straight to the server through shared memory, not through an OpenGL renderer. Other
    // window systems (Wayland) have no such path: SDL's renderer serves the surface there.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    bool made = window_with_surface(why, why_size);
    if (!made && x11) {
        // A visual SDL's shared-memory image does not know (30 bits): its renderer converts.
        // SDL chooses the surface's kind once per video start, so video starts again.
        host_sdl_stop_video();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
        why[0] = 0;
        made = host_sdl_start_video(why, why_size) && window_with_surface(why, why_size);
    }
    if (!made) {
        host_sdl_stop_video();
        return false;
    }
    host_sdl_show_new_window();
    // Xwayland names its outputs XWAYLAND0, XWAYLAND1...
    const char* output = SDL_GetDisplayName(SDL_GetWindowDisplayIndex(host.window));
    shown.whole_copies = x11 && output != nullptr && std::strncmp(output, "XWAYLAND", 8) == 0;
    paint_black();
    find_connection();
    host.handle.store(host.window);
    return true;
}

static void free_fitted() {
    std::free(fitted.columns);
    std::free(fitted.rows);
    std::free(fitted.line);
    fitted = {};
}

// The place is the fit rule's in the window's units, in the surface's pixels: at an output scale of
// 2 the surface may be twice the window's size each way (where it is the window's size, SDL's
// renderer doubles it: window_with_surface), and the picture is doubled here, nearest.
static bool fit_to(SDL_Surface* surface, int window_width, int window_height) {
    if (fitted.surface == surface && fitted.surface_width == surface->w &&
        fitted.surface_height == surface->h && fitted.window_width == window_width &&
        fitted.window_height == window_height)
        return fitted.columns != nullptr;
    free_fitted();
    const FitRect place = host_fit_in_drawable(window_width, window_height, surface->w, surface->h,
                                               host.width, host.height);
    if (place.width <= 0 || place.height <= 0) return false;
    fitted.columns = static_cast<int*>(std::malloc(static_cast<size_t>(place.width) * sizeof(int)));
    fitted.rows = static_cast<int*>(std::malloc(static_cast<size_t>(place.height) * sizeof(int)));
    fitted.line = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(place.width) * sizeof(uint32_t)));
    if (fitted.columns == nullptr || fitted.rows == nullptr || fitted.line == nullptr) {
        free_fitted();
        return false;
    }
    host_fit_source_indices(place.width, host.width, fitted.columns);
    host_fit_source_indices(place.height, host.height, fitted.rows);
    fitted.surface = surface;
    fitted.surface_width = surface->w;
    fitted.surface_height = surface->h;
    fitted.window_width = window_width;
    fitted.window_height = window_height;
    fitted.place = place;
    return true;
}

// The whole window: black around the picture, the picture 1:1 or scaled by nearest samples.
static void show_fitted(SDL_Surface* surface, int window_width, int window_height, const uint32_t* picture) {
    if (!fit_to(surface, window_width, window_height)) return;
    const FitRect place = fitted.place;
    const int bytes = target.writer.bytes;
    const bool one_to_one = place.width == host.width && place.height == host.height;
    for (int y = 0; y < surface->h; y++) {
        char* row = static_cast<char*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        if (y < place.y || y >= place.y + place.height) {
            std::memset(row, 0, static_cast<size_t>(surface->w) * bytes);
            continue;
        }
        std::memset(row, 0, static_cast<size_t>(place.x) * bytes);
        const int right = place.x + place.width;
        std::memset(row + static_cast<size_t>(right) * bytes, 0,
                    static_cast<size_t>(surface->w - right) * bytes);
        const uint32_t* from = picture + static_cast<size_t>(fitted.rows[y - place.y]) * host.width;
        if (!one_to_one) {
            for (int x = 0; x < place.width; x++) fitted.line[x] = from[fitted.columns[x]];
            from = fitted.line;
        }
        host_sdl_write_pixels(target.writer, row + static_cast<size_t>(place.x) * bytes, from, place.width);
    }
    SDL_UpdateWindowSurface(host.window);
}

// The newest whole picture to the window, if there is one it has not shown. Only the swap is
// under the lock: the viewer's next copy goes on into its own picture meanwhile.
static void show_pending_copy() {
    const uint32_t* picture = nullptr;
    const InkedColumns* inked = nullptr;
    {
        std::lock_guard<std::mutex> hold(host.lock);
        if (!gdi.present_pending) return;
        gdi.present_pending = false;
        std::swap(gdi.waiting, gdi.showing);
        picture = gdi.frames[gdi.showing];
        inked = gdi.frames_inked[gdi.showing];
    }
    SDL_Surface* surface = window_surface();
    if (surface == nullptr) return;
    char* const to = static_cast<char*>(surface->pixels);
    int window_width = 0;
    int window_height = 0;
    SDL_GetWindowSize(host.window, &window_width, &window_height);
    if (surface->w != host.width || surface->h != host.height || window_width != surface->w ||
        window_height != surface->h) {
        show_fitted(surface, window_width, window_height, picture);
        shown.surface = nullptr;
    } else if (shown.surface != surface || shown.whole_copies) {
        for (int y = 0; y < host.height; y++) {
            host_sdl_write_pixels(target.writer, to + static_cast<size_t>(y) * surface->pitch,
                                  picture + static_cast<size_t>(y) * host.width, host.width);
        }
        SDL_UpdateWindowSurface(host.window);
        shown.surface = surface;
        std::memcpy(shown.inked, inked, static_cast<size_t>(host.height) * sizeof(InkedColumns));
    } else {
        // Outside what either picture inked both are white: only the rest changes.
        SDL_Rect changed = {host.width, host.height, 0, 0};  // as left, top, right, bottom first
        for (int y = 0; y < host.height; y++) {
            InkedColumns columns = shown.inked[y];
            shown.inked[y] = inked[y];
            if (inked[y].left < inked[y].right) ink_columns(columns, inked[y].left, inked[y].right);
            if (columns.left >= columns.right) continue;
            host_sdl_write_pixels(target.writer,
                                  to + static_cast<size_t>(y) * surface->pitch +
                                      static_cast<size_t>(columns.left) * target.writer.bytes,
                                  picture + static_cast<size_t>(y) * host.width + columns.left,
                                  columns.right - columns.left);
            changed = {std::min(changed.x, columns.left), std::min(changed.y, y),
                       std::max(changed.w, columns.right), y + 1};
        }
        changed.w -= changed.x;
        changed.h -= changed.y;
        if (changed.w > 0 && changed.h > 0) SDL_UpdateWindowSurfaceRects(host.window, &changed, 1);
    }
    gdi.frames_shown.fetch_add(1);
}

static void* window_thread(void*) {
    char why[512] = "";
    if (!create_window(why, sizeof why)) {
        finish_opening(false, why);
        return nullptr;
    }
    finish_opening(true, "");
    while (!gdi.gdi_quit.load()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) host_sdl_handle_event(event);
        host_sdl_wayland_pass();
        bool title_changed = false;
        {
            std::lock_guard<std::mutex> hold(host.lock);
            title_changed = host.title_changed;
        }
        if (title_changed) host_sdl_apply_title();
        show_pending_copy();
        // A signal that came in full screen waits for this thread to put the mode back.
        if (host_sdl_signal_deferred()) break;
        wait_for_work();
    }
    connection = {nullptr, nullptr, -1};
    host_sdl_end_full_screen();
    host_sdl_close_window();
    if (host.screensaver_was_enabled) SDL_EnableScreenSaver();
    host_sdl_stop_video();
    if (host_sdl_signal_deferred()) host_sdl_end_by_deferred_signal();
    return nullptr;
}

// ---- functions: the drawing side (the GDI layer's drawing thread) -------------------------------

static void free_frames() {
    std::lock_guard<std::mutex> hold(host.lock);  // a copy that comes later sees them gone
    for (int i = 0; i < 3; i++) {
        std::free(gdi.frames[i]);
        std::free(gdi.frames_inked[i]);
        gdi.frames[i] = nullptr;
        gdi.frames_inked[i] = nullptr;
    }
    std::free(shown.inked);
    shown.inked = nullptr;
    free_fitted();
    shown.surface = nullptr;
    target.surface = nullptr;
}

bool host_sdl_open_gdi_window(int width, int height, char* why, size_t why_size) {
    (void)width;
    (void)height;  // already in host.width and host.height
    opening.done = false;
    const size_t bytes = static_cast<size_t>(host.width) * host.height * 4;
    const size_t rows = static_cast<size_t>(host.height) * sizeof(InkedColumns);
    shown.inked = static_cast<InkedColumns*>(std::malloc(rows));
    shown.surface = nullptr;
    for (int i = 0; i < 3; i++) {
        gdi.frames[i] = static_cast<uint32_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
        gdi.frames_inked[i] = static_cast<InkedColumns*>(std::malloc(rows));
        if (gdi.frames[i] == nullptr || gdi.frames_inked[i] == nullptr || shown.inked == nullptr) {
            std::snprintf(why, why_size, "no memory for the window's %d x %d pictures", host.width,
                          host.height);
            free_frames();
            return false;
        }
        std::memset(gdi.frames[i], 0, bytes);  // black, as the host paints an empty window
        std::fill_n(gdi.frames_inked[i], host.height, InkedColumns{0, host.width});
    }
    gdi.writing = 0;
    gdi.waiting = 1;
    gdi.showing = 2;
    gdi.present_pending = false;
    gdi.copying = false;
    gdi.pictures_closing = false;
    gdi.gdi_quit.store(false);
    // Without it the window thread would notice copies, captions and the end only at its idle pass.
    if (wake_fd.load() < 0) wake_fd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (wake_fd.load() < 0) {
        std::snprintf(why, why_size, "no eventfd to wake the window's thread: %s", std::strerror(errno));
        free_frames();
        return false;
    }
    host.gdi_thread_running.store(true);  // before the thread, which reads it as it handles events
    const int refused = pthread_create(&gdi.thread, nullptr, window_thread, nullptr);
    if (refused != 0) {
        host.gdi_thread_running.store(false);
        std::snprintf(why, why_size, "no thread for the window: %s", std::strerror(refused));
        free_frames();
        return false;
    }
    std::unique_lock<std::mutex> hold(opening.lock);
    opening.changed.wait(hold, [] { return opening.done; });
    if (!opening.opened) {
        hold.unlock();
        pthread_join(gdi.thread, nullptr);
        host.gdi_thread_running.store(false);
        free_frames();
        std::snprintf(why, why_size, "%s", opening.why);
        return false;
    }
    return true;
}

void host_sdl_close_gdi_window() {
    {
        // The GDI layer's drawing thread may be copying a frame in right now: that copy is
        // finished, any later one dropped.
        std::unique_lock<std::mutex> hold(host.lock);
        gdi.pictures_closing = true;
        gdi.copy_done.wait(hold, [] { return !gdi.copying; });
    }
    gdi.gdi_quit.store(true);
    host_sdl_wake_window_thread();
    pthread_join(gdi.thread, nullptr);
    host.gdi_thread_running.store(false);
    free_frames();
}

// The window thread reads these lines next, from another core: on x86 streaming stores skip
// fetching lines that are about to be overwritten whole.
static void copy_row(uint32_t* to, const uint32_t* from, int count) {
#if defined(__SSE2__)
    int i = 0;
    while (i < count && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0) {
        to[i] = from[i];
        i++;
    }
    for (; i + 4 <= count; i += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    for (; i < count; i++) to[i] = from[i];
#else
    std::memcpy(to, from, static_cast<size_t>(count) * sizeof(uint32_t));
#endif
}

bool host_gdi_window_size(void* window, int* width, int* height) {
    if (window == nullptr || window != host.handle.load()) return false;
    *width = host.width;
    *height = host.height;
    return true;
}

void host_gdi_blit(int x, int y, int width, int height, const uint32_t* source, int stride,
                   const InkedColumns* inked, int source_column) {
    // This thread's own until the swap below.
    std::unique_lock<std::mutex> hold(host.lock);
    if (gdi.frames[0] == nullptr || gdi.pictures_closing) return;  // no window, or it is closing
    gdi.copying = true;
    uint32_t* picture = gdi.frames[gdi.writing];
    InkedColumns* picture_inked = gdi.frames_inked[gdi.writing];
    const bool whole = x == 0 && y == 0 && width == host.width && height == host.height;
    if (!whole) {
        // A part of the window: the rest stays as the newest picture has it.
        const int newest = gdi.present_pending ? gdi.waiting : gdi.showing;
        std::memcpy(picture, gdi.frames[newest], static_cast<size_t>(host.width) * host.height * 4);
        std::memcpy(picture_inked, gdi.frames_inked[newest],
                    static_cast<size_t>(host.height) * sizeof(InkedColumns));
        inked = nullptr;
    }
    hold.unlock();
    for (int row = 0; row < height; row++) {
        uint32_t* line = picture + static_cast<size_t>(y + row) * host.width + x;
        const uint32_t* from = source + static_cast<size_t>(row) * stride;
        InkedColumns& was = picture_inked[y + row];
        if (inked == nullptr) {
            copy_row(line, from, width);
            ink_columns(was, x, x + width);
            continue;
        }
        // Whole rows with their inked columns: white where this picture had ink the source has not,
        // the source's ink copied, the rest already white in both.
        const int32_t left = std::clamp(inked[row].left - source_column, 0, width);
        const int32_t right = std::max(left, std::clamp(inked[row].right - source_column, 0, width));
        if (was.left < was.right) {
            std::fill(line + was.left, line + std::max(was.left, std::min(was.right, left)), GDI_WHITE);
            std::fill(line + std::min(was.right, std::max(was.left, right)), line + was.right, GDI_WHITE);
        }
        copy_row(line + left, from + left, right - left);
        was = {left, right};
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
    hold.lock();
    std::swap(gdi.writing, gdi.waiting);
    gdi.present_pending = true;  // shown at the window thread's next pass
    gdi.copying = false;
    gdi.copies_taken.fetch_add(1);
    hold.unlock();
    gdi.copy_done.notify_all();
    host_sdl_wake_window_thread();
}

// Only the picture being written is the caller's own, and only one thread writes at a time.
bool host_gdi_blit_from_any_thread() { return true; }
bool host_gdi_draw_in_next_pause(void (*)()) { return false; }  // the drawing thread does it

uint64_t host_gdi_frames_shown() { return gdi.frames_shown.load(); }

uint64_t host_gdi_copies_taken() { return gdi.copies_taken.load(); }
