// host_sdl_wayland.cpp - the window under a Wayland compositor: its fixed size stated before the
// first picture, the compositor's full screens and maximises reported to the mode's owner
// (host_window_mode.h), the host's full screen, kiosks, and the compositor going away.
// - The fixed size: xdg-shell's minimum = maximum, sent before any picture, and again wherever SDL
//   may have sent none (a toplevel made when the window is shown, a full screen left): without
//   them a tiling compositor tiles the window and others offer resizing and maximising.
// - Full screen: Wayland has no display modes to switch. The host's switch is the window at the
//   output's size, the picture scaled up to fit with its aspect kept (host_fit.h). A full screen
//   the compositor forces (its menu, its command, a kiosk shell) is taken as the host's switch; one
//   the window cannot take (no maximise box) is asked back once the compositor has the window's
//   answer to it, and a kiosk's imposed again.
// - Kiosks: compositors that hold every window maximised or full screen. The window asks to undo
//   such a state, as on any desktop; a kiosk imposes it again at once, and asking again would go
//   on for ever. Then the window takes the output's size, as a full screen (which kiosks grant,
//   whole, without a title bar; a kiosk may answer no restore), and the host fits the picture into
//   it (host_fit.h): treeview_gl moves only its viewport, treeview_gdi scales only its copy, instead
//   of the fixed 1200 x 700 window left in the output's corner or stretched over it without its
//   aspect. Alt+Enter there switches the picture between 1:1 and scaled up to the whole output.
// - A compositor that offers no seat is refused before SDL's start, which faults on it.
// - The compositor going away: a thread of its own watches the connection and ends the process
//   with the lost display's line (host_sdl_say_display_lost).
// What each compositor did that these rules answer: docs/desktops.md, "host/sdl/host_sdl_wayland.cpp".
// Limits: Wayland only (an Xwayland window is X11's, host_sdl_x11.cpp); once a kiosk, always one;
// a user's maximise on a Wayland desktop gives full screen KEPT_SECONDS late; the compositor places
// the window (no place is kept).
// Depends on SDL2, libwayland-client (the seat asked of the compositor before SDL starts, the
// surface's commit) and the POSIX socket and thread calls (the watch).
#include <SDL_syswm.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_sdl.h"
#include "host_window_mode.h"

// ---- the compositor's seat ---------------------------------------------------------------------
// SDL's video start faults on a compositor that offers no wl_seat: it takes the seat as there
// (docs/desktops.md, "host/sdl/host_sdl_wayland.cpp"). Such a compositor is asked first, over a
// connection of our own found by libwayland's own rules. A socket handed over in WAYLAND_SOCKET
// can be taken only once, and is SDL's: not asked then.

namespace {

void note_global(void* seat_offered, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(seat_offered) = true;
}

void note_global_removed(void*, wl_registry*, uint32_t) {}

}  // namespace

bool host_sdl_wayland_seat_offered() {
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed != nullptr && handed[0] != 0) return true;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return true;  // SDL's own start says why
    static const wl_registry_listener listener = {note_global, note_global_removed};
    bool seat_offered = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat_offered);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat_offered || !answered;
}

bool host_sdl_on_wayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

void host_sdl_pin_shown_window(SDL_Window* window) {
    if (!host_sdl_on_wayland()) return;
    // Resizable to SDL, fixed to the compositor: SDL keeps a window it holds fixed at its size
    // whatever the compositor configures, and a tiling compositor crops the surface to its tile;
    // this way SDL takes the tile's size and the host fits the picture into it, while the limits
    // below keep the window floating at its size everywhere else.
    SDL_SetWindowResizable(window, SDL_TRUE);
    // Each call sends both limits (the fixed size) and commits them, before any picture.
    SDL_SetWindowMinimumSize(window, host.width, host.height);
    SDL_SetWindowMaximumSize(window, host.width, host.height);
}

// Full screen at the output's own size, the picture scaled up with its aspect kept by the viewport
// (host_fit.h), the rest the viewer's plain clear. Not SDL's emulated mode of the window's size,
// which stretches the picture over the output without its aspect, or, where the compositor offers
// no wp_viewporter, leaves it unscaled in the output's corner.
void host_sdl_wayland_enter_full_screen() {
    if (SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        mode_entered(true, false, true);  // the compositor's full-screen state holds it
    } else {
        SDL_SetWindowFullscreen(host.window, 0);
    }
}

// The full screen the window has just acknowledged committed before it is undone. A compositor
// takes an acknowledged configure's place at the commit that follows it: an undo asked before that
// commit is answered first (the window's own size, at its place) and then overridden by the full
// screen's corner, where the window stays (docs/desktops.md, "host/sdl/host_sdl_wayland.cpp"). A
// commit with nothing new is harmless.
static void commit_acknowledged_state() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(host.window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        info.info.wl.surface == nullptr)
        return;
    wl_surface_commit(info.info.wl.surface);
}

// Its size limits stated again: leaving full screen SDL may send none, and the compositor would
// then offer resizing.
void host_sdl_wayland_leave_full_screen() {
    commit_acknowledged_state();
    SDL_SetWindowFullscreen(host.window, 0);
    host_sdl_pin_shown_window(host.window);
}

// ---- kiosks ------------------------------------------------------------------------------------

// A state imposed again within this time after the window asked to undo it is the compositor's
// answer, not a user's new request: kiosks answer within milliseconds, but a compositor starved on a
// loaded machine has taken over a second. A user who asks for the same state again this soon gets
// what a kiosk gets: the output's size with the picture fitted.
constexpr double IMPOSED_AGAIN_SECONDS = 5.0;
// A maximised state still there this long after the window asked to undo it is imposed too (SDL
// reports it again only when it came back in between, and some SDL versions drop their maximised
// flag as soon as the window asks: then the size the maximise imposed, still the window's, tells
// the state is there); one gone this long was a request. Needed
// because a maximise is the only request a kiosk and a user share: no compositor tried grants a
// maximise to the fixed-size window, so on a desktop a maximise that stays is a kiosk's, and only
// the compositor's answer to the restore, which may take this long, tells the two apart.
constexpr double KEPT_SECONDS = 1.0;

enum KioskState { KIOSK_MAXIMISED, KIOSK_FULL_SCREEN };

// A full screen the window asked to undo and still has this long after is held by the compositor:
// a kiosk may answer the undo with nothing at all (nothing it would configure has changed), and
// SDL then has the window at its own size over a buffer of the output's, the picture stretched.
// The drawable tells: SDL changes it only on the compositor's configure, and one still of another
// aspect than the window's own is the output's. As long as a state imposed again counts: a window
// on a desktop whose compositor answers later than this becomes a kiosk for good.
constexpr double HELD_SECONDS = IMPOSED_AGAIN_SECONDS;

static struct {
    double asked_undo_at[2];  // per KioskState: when the window last asked to undo it; 0 never
    bool awaiting_answer;     // a maximise taken as a request, unless the compositor imposes it again
    bool awaiting_full_screen_undo;  // the full screen's undo asked, its answer not yet seen
    int full_screen_pixels[2];       // the drawable's size when it was asked
} kiosk;

// The output's size as the full-screen window's own (no emulated mode), whatever state the kiosk
// imposed: the compositor configures it whole (no title bar), and SDL's surface and drawable follow.
// Not the maximised size with the title bar hidden and the limits lifted: a kiosk that answers no
// restore leaves the title bar's height out of the window for good, and SDL, asked for limits
// its current size breaks, clamps its own idea of the window's size to them, apart from the
// drawable's (the picture stretched).
static void take_output_size() {
    mode_kiosk();
    host_sdl_note_display_mode(false);
    SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Before the window asks to undo a state the compositor gave it: true when the compositor imposes it
// (again), and the window has taken the output's size.
static bool kiosk_imposed(KioskState state) {
    if (window_mode.mode == WINDOW_KIOSK) return true;
    const double now = host_seconds();
    const double asked = kiosk.asked_undo_at[state];
    if (asked != 0 && now - asked < IMPOSED_AGAIN_SECONDS) {
        take_output_size();
        return window_mode.mode == WINDOW_KIOSK;
    }
    kiosk.asked_undo_at[state] = now;
    if (state == KIOSK_FULL_SCREEN) {
        kiosk.awaiting_full_screen_undo = true;
        SDL_GetWindowSizeInPixels(host.window, &kiosk.full_screen_pixels[0], &kiosk.full_screen_pixels[1]);
    }
    return false;
}

// A full screen's undo the compositor has answered, or one it holds (HELD_SECONDS).
static void follow_full_screen_undo(double now) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(host.window, &width, &height);
    if (width != kiosk.full_screen_pixels[0] || height != kiosk.full_screen_pixels[1]) {
        kiosk.awaiting_full_screen_undo = false;
    } else if (now - kiosk.asked_undo_at[KIOSK_FULL_SCREEN] > HELD_SECONDS) {
        kiosk.awaiting_full_screen_undo = false;
        // Not the window's own aspect: the output's buffer under the own size.
        if (static_cast<long>(width) * host.height != static_cast<long>(height) * host.width) take_output_size();
    }
}

// The compositor maximised the window. The switch waits for its answer to the restore: a kiosk
// maximises again. Switching at once races that answer: a kiosk that answers the restore and the
// switch in one configure leaves SDL reporting no new maximise, and the window in SDL's emulated
// mode (docs/desktops.md, "host/sdl/host_sdl_wayland.cpp").
void host_sdl_wayland_maximised() {
    if (kiosk_imposed(KIOSK_MAXIMISED)) return;
    SDL_RestoreWindow(host.window);
    kiosk.awaiting_answer = true;
}

void host_sdl_wayland_pass() {
    if (window_mode.mode == WINDOW_KIOSK || host.window == nullptr || !host_sdl_on_wayland()) return;
    if (kiosk.awaiting_full_screen_undo) {
        follow_full_screen_undo(host_seconds());
        if (window_mode.mode == WINDOW_KIOSK) return;
    }
    const double asked = kiosk.asked_undo_at[KIOSK_MAXIMISED];
    if (asked == 0 || host_seconds() - asked <= KEPT_SECONDS) return;
    // SDL reports a state imposed again only when it came back in between: it may merely stay.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(host.window, &width, &height);
    const bool imposed_size = !mode_full_screen() && (width != host.width || height != host.height);
    if ((SDL_GetWindowFlags(host.window) & SDL_WINDOW_MAXIMIZED) || imposed_size) {
        take_output_size();
    } else if (kiosk.awaiting_answer) {
        // The compositor left it restored, as asked: the maximise was a user's request.
        kiosk.awaiting_answer = false;
        host_sdl_apply_mode(mode_desktop_state(false, true, true));
    }
}

// After each window event: a full screen the compositor set or ended.
void host_sdl_wayland_follow_full_screen() {
    if (window_mode.mode == WINDOW_KIOSK) return;
    const Uint32 flags = SDL_GetWindowFlags(host.window);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    const bool at_output_size = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (mode_full_screen()) {
        host_sdl_apply_mode(mode_desktop_state(full, false, false));  // ended by the compositor
        return;
    }
    if (!full) return;
    if (!(host.flags & HOST_NO_FULLSCREEN)) {
        // Taken as the host's switch, at the output's size.
        if (at_output_size) {
            mode_entered(true, false, true);
        } else {
            host_sdl_wayland_enter_full_screen();
        }
        mode_desktop_state(true, false, false);
    } else if (!kiosk_imposed(KIOSK_FULL_SCREEN)) {
        host_sdl_wayland_leave_full_screen();  // refused: back to the window's size
    }
}

// ---- the Wayland compositor going away ----------------------------------------------------------
// SDL learns that its Wayland connection broke only in its event pump, and then queues one
// SDL_QUIT; its other waits go on regardless: showing a window waits for the compositor's first
// configure, which never comes (a busy hang for good), and each buffer swap waits up to a second
// for a frame that never comes (docs/desktops.md, "host/sdl/host_sdl_wayland.cpp"). So the host
// watches the connection itself: a thread of its own sleeps until the compositor's end of the
// socket closes (killed, crashed, or it dropped this client for an error) and then ends the process
// as for a lost X display. Limits: only the socket SDL connects to is watched (WAYLAND_SOCKET, or
// WAYLAND_DISPLAY under XDG_RUNTIME_DIR as libwayland finds it).

static struct {
    char path[sizeof(sockaddr_un::sun_path)];  // the compositor's socket
    dev_t device;                              // its file, while it existed at the start
    ino_t inode;
    bool has_file;
    int given_fd;                // WAYLAND_SOCKET's descriptor, or -1
    std::atomic<bool> watching;  // off before SDL closes its connection
    bool faults_kept;            // the fault handler stays for the run (a connection was found)
} watch = {{}, 0, 0, false, -1, {false}, false};

// Before SDL's video starts, which takes WAYLAND_SOCKET out of the environment.
void host_sdl_wayland_prepare_watch(const char* name) {
    const char* socket_fd = SDL_getenv("WAYLAND_SOCKET");
    watch.given_fd = socket_fd != nullptr && socket_fd[0] != 0 ? std::atoi(socket_fd) : -1;
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    if (name[0] == '/') {
        std::snprintf(watch.path, sizeof watch.path, "%s", name);
    } else {
        std::snprintf(watch.path, sizeof watch.path, "%s/%s", runtime != nullptr ? runtime : "", name);
    }
    struct stat file = {};
    watch.has_file = stat(watch.path, &file) == 0;
    watch.device = file.st_dev;
    watch.inode = file.st_ino;
}

// The process's connection to the compositor, or -1: a Unix socket whose peer is the compositor's
// socket (by name, or by its file when the compositor bound it under another spelling of the
// path). Only calls that are safe in a signal handler.
static int wayland_connection() {
    if (watch.given_fd >= 0) return watch.given_fd;
    for (int fd = 0; fd < 1024; fd++) {
        sockaddr_un peer = {};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sun_family != AF_UNIX ||
            size <= offsetof(sockaddr_un, sun_path) || peer.sun_path[0] == 0)
            continue;
        peer.sun_path[sizeof peer.sun_path - 1] = 0;
        if (std::strcmp(peer.sun_path, watch.path) == 0) return fd;
        struct stat file = {};
        if (watch.has_file && stat(peer.sun_path, &file) == 0 && S_ISSOCK(file.st_mode) &&
            file.st_dev == watch.device && file.st_ino == watch.inode)
            return fd;
    }
    return -1;
}

static bool closed_by_peer(int fd) {
    pollfd connection = {fd, POLLRDHUP, 0};
    return fd >= 0 && poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

// Once SDL's video has started on Wayland. Without a connection to find (a compositor already
// gone) nothing is watched: SDL's next call fails, or the fault it makes is caught as the loss.
static void* watch_connection(void* descriptor) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(descriptor));
    for (;;) {
        pollfd connection = {fd, POLLRDHUP, 0};
        const int ready = poll(&connection, 1, -1);
        if (!watch.watching.load()) return nullptr;
        if (ready > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR))) host_sdl_say_display_lost();
        if (ready > 0 && (connection.revents & POLLNVAL)) return nullptr;
    }
}

// Without a thread for the watch (a task limit) the program runs unwatched, saying so: a compositor
// that goes away is then noticed only where SDL or the fault handler notice it.
void host_sdl_wayland_watch() {
    const int fd = wayland_connection();
    if (fd < 0) return;
    watch.faults_kept = true;
    watch.watching.store(true);
    pthread_t thread;
    const int refused = pthread_create(&thread, nullptr, watch_connection,
                                       reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    if (refused == 0) {
        pthread_detach(thread);
        return;
    }
    watch.watching.store(false);
    std::fprintf(stderr, "%s: the connection to the compositor is not watched (no thread: %s); going on\n",
                 host.program_name, std::strerror(refused));
}

void host_sdl_wayland_stop_watching() { watch.watching.store(false); }

bool host_sdl_wayland_connection_found() { return watch.faults_kept; }

bool host_sdl_wayland_connection_closed() { return closed_by_peer(wayland_connection()); }
