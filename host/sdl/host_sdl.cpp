// host_sdl.cpp - the host services over SDL2 (X11 or Wayland), common to both: start-up, the
// display's choice and start, the display going away (its one line, and the fault a lost
// connection makes), captions, event dispatch, clock, signals and shutdown. The other files of
// host/sdl/ are named in host_sdl.h, which they share and nothing else includes; what is X11's or
// Wayland's own is in their files.
//
// Platform: Linux (and other SDL2 desktops) on X11, or Wayland where SDL offers it; the display is
// chosen deliberately, never SDL's invisible offscreen driver. Depends on SDL2 and the shared input
// code (host_input.cpp).
// Limits: one window per process; a refused display mode leaves the window as it was; the GDI
// mode's surface is the window's own SDL surface, updated by the window thread only.
#include "host_sdl.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_descriptors.h"

// ---- module state ------------------------------------------------------------------------------

// Never destroyed: the window thread and the GDI layer's drawing thread use it until the process
// ends, whichever thread ends it.
HostState& host = *new HostState();

// ---- functions: start-up and failures ----------------------------------------------------------

void host_sdl_fail_line(const char* what, const char* why) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", host.program_name, what, why);
}

static void set_program_name(const char* argv0) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = 0;
    } else {
        std::snprintf(path, sizeof path, "%s", argv0 != nullptr ? argv0 : "");
    }
    const char* base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    std::snprintf(host.program_name, sizeof host.program_name, "%.255s", base);
    char* dot = std::strrchr(host.program_name, '.');
    if (dot != nullptr && dot != host.program_name) *dot = 0;
}

// ---- signals: Ctrl+C, SIGTERM, SIGHUP ---------------------------------------------------------
// They end the process as they always would (never a close request). Only while the window has
// changed the display mode does the end wait for the window's thread, which puts the mode back
// at its next pass and then ends by the same signal; a second signal meanwhile ends at once.
// A signal the process was started ignoring (nohup, a shell's background job) stays ignored.

static const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Read by the window's thread, which in GDI mode is not the one the signal may have come to.
static std::atomic<int> deferred_signal = 0;

static void end_by_signal(int number) {
    static_assert(std::atomic<int>::is_always_lock_free);
    if (host.display_mode_changed.load(std::memory_order_relaxed) && deferred_signal.load() == 0) {
        deferred_signal.store(number);
        if (host.gdi_thread_running.load()) host_sdl_wake_window_thread();
        return;
    }
    signal(number, SIG_DFL);
    raise(number);  // delivered as the handler returns
}

static void catch_ending_signals() {
    static_assert(std::atomic<bool>::is_always_lock_free);
    for (int number : ENDING_SIGNALS) {
        struct sigaction now = {};
        if (sigaction(number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction ours = {};
        ours.sa_handler = end_by_signal;
        sigemptyset(&ours.sa_mask);
        for (int other : ENDING_SIGNALS) sigaddset(&ours.sa_mask, other);
        ours.sa_flags = SA_RESTART;
        sigaction(number, &ours, nullptr);
    }
}

// What the window changed is undone (display mode, screen saver), the window closed. An OpenGL
// context is left to the end of the process, which follows at once: some drivers take seconds to
// tear one down (docs/drivers.md, "host/sdl/host_sdl.cpp"), and the system frees it whole with
// the process, the X server its side with the connection. True when it was left so.
static bool close_everything() {
    const bool gl_context_left = !host.gdi_thread_running && host.gl_context != nullptr;
    if (host.gdi_thread_running) {
        host_sdl_close_gdi_window();
    } else if (host.window != nullptr) {
        host_sdl_end_full_screen();
        if (host.screensaver_was_enabled) SDL_EnableScreenSaver();
        if (gl_context_left) {
            // SDL makes the context no longer current and sends the window's end to the server.
            SDL_DestroyWindow(host.window);
            host.window = nullptr;
            host.gl_context = nullptr;
            host.handle.store(nullptr);
        } else {
            host_sdl_close_window();
        }
    }
    host_input_reset();
    host_sdl_wayland_stop_watching();
    if (host.video_up && !gl_context_left) SDL_Quit();
    host_sdl_note_display_mode(false);
    std::fflush(nullptr);
    return gl_context_left;
}

[[noreturn]] static void end_by_signal_now(int number) {
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);  // not reached: the signal's default action ends the process
}

void host_sdl_end_on_deferred_signal() {
    const int number = deferred_signal.load();
    if (number == 0) return;
    close_everything();
    end_by_signal_now(number);
}

bool host_sdl_signal_deferred() { return deferred_signal.load() != 0; }

// GDI mode, on the window thread, once it has put the mode back and closed the window.
void host_sdl_end_by_deferred_signal() { end_by_signal_now(deferred_signal.load()); }

void host_init(int argc, char** argv) {
    host_keep_standard_descriptors();
    set_program_name(argc > 0 ? argv[0] : nullptr);
    // Signals are ours, not SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catch_ending_signals();
    // A write to a display connection the server has just closed (Xlib's, or the OpenGL driver's
    // own) must fail as a write, so that the lost display is reported, not end the process by
    // SIGPIPE; the programs write nothing else but one line to standard error.
    signal(SIGPIPE, SIG_IGN);
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The screen saver is switched off only while the window is open, by host_open_window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Pauses end when asked, not up to 50 us later: the frame loops sleep 10 ms a pass.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    host.ticks_only = frequency == 0;
    host.seconds_per_tick = host.ticks_only ? 0.001 : 1.0 / static_cast<double>(frequency);
}

void host_select_driver(const char* name) {
    host.gdi_driver = name != nullptr && std::strcmp(name, "GDI") == 0;
}

// ---- the display going away --------------------------------------------------------------------
// The X server or the Wayland compositor went away (it stopped, or the connection broke): nothing
// can be shown or read any more. End at once, from whichever thread noticed, without running exit
// handlers that would tear down state another thread still uses. The line is made before SDL's
// video starts, so that saying it takes only write(). How each window system notices:
// host_sdl_x11_lost.cpp, host_sdl_wayland.cpp.

static char lost_line[512];
static size_t lost_line_length = 0;

static void prepare_lost_line(const char* display) {
    const int length = std::snprintf(lost_line, sizeof lost_line, "%s: the display %s went away\n",
                                     host.program_name, display != nullptr ? display : "");
    lost_line_length = length <= 0                                      ? 0
                       : static_cast<size_t>(length) < sizeof lost_line ? length
                                                                        : sizeof lost_line - 1;
}

void host_sdl_say_display_lost() {
    // Both of SDL's connections (the window's and the one it sends wake-ups through) may notice
    // at once: one says so and ends the process; the other waits for that.
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set()) {
        for (;;) pause();
    }
    if (write(STDERR_FILENO, lost_line, lost_line_length) < 0) {
        // nothing more to say it with
    }
    _exit(1);
}

// A driver or SDL may fault on a display connection that has just broken, without Xlib or the
// watch hearing of it: while the window opens on X11 (a software GLX's start reading a reply that
// never came), and for the whole run on Wayland (a start the compositor cut short, a buffer swap
// before the watching thread saw the end): docs/drivers.md, "host/sdl/host_sdl.cpp". A fault with
// a broken connection is that: the display went away. Any other fault stays what it is: the
// handler there was before is put back, and the faulting instruction runs again under it.
static struct sigaction fault_action_before = {};
static bool catching_faults = false;

static void fault_with_display_gone(int, siginfo_t* info, void*) {
    // A SIGSEGV sent by kill or raise (si_code <= 0) is no fault of the program: it takes its
    // action at once, whatever the displays' state. Re-raised, it waits in the mask until the
    // handler returns, then meets the handler there was before.
    const bool sent = info == nullptr || info->si_code <= 0;
    if (!sent && (host_sdl_x11_connection_broken() || host_sdl_wayland_connection_closed()))
        host_sdl_say_display_lost();
    sigaction(SIGSEGV, &fault_action_before, nullptr);
    if (sent) raise(SIGSEGV);
}

static void catch_faults_of_a_lost_display() {
    if (catching_faults) return;
    struct sigaction ours = {};
    ours.sa_sigaction = fault_with_display_gone;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    if (sigaction(SIGSEGV, &ours, &fault_action_before) == 0) catching_faults = true;
}

static void stop_catching_faults() {
    if (catching_faults) sigaction(SIGSEGV, &fault_action_before, nullptr);
    catching_faults = false;
}

// A display's start needs a few descriptors of its own (its connections, the locale's files, the
// driver's library); SDL closes them again when it fails and says nothing of why. Where so few
// were left that the start could not have had them (a low `ulimit -n`), that is named: EMFILE,
// else 0.
constexpr int DESCRIPTORS_A_START_NEEDS = 8;
static int descriptors_exhausted() {
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= 1024) return 0;
    int free = 0;
    for (int fd = 0; fd < static_cast<int>(limit.rlim_cur); fd++) free += fcntl(fd, F_GETFD) == -1;
    return free < DESCRIPTORS_A_START_NEEDS ? EMFILE : 0;
}

// A real display, or the driver the user named; never SDL's silent fall-back to an invisible one.
bool host_sdl_start_video(char* why, size_t why_size) {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    const bool user_named = named != nullptr && named[0] != 0;
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool have_x11 = display != nullptr && display[0] != 0;
    const bool have_wayland = wayland != nullptr && wayland[0] != 0;
    if (!user_named && !have_x11 && !have_wayland) {
        std::snprintf(why, why_size, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return false;
    }
    const char* target = have_x11 ? display : wayland;
    const char* wanted = have_x11 ? "x11" : "wayland";
    if (!user_named) SDL_SetHint(SDL_HINT_VIDEODRIVER, wanted);
    // Wayland: the toplevel goes through libdecor from the start, which asks for server-side
    // decorations itself and draws a title bar only where they are refused. SDL's own path, which
    // moves the window to libdecor late where the compositor answers "client side", hangs the
    // first buffer swap for good (docs/desktops.md, "host/sdl/host_sdl.cpp"). The user's
    // environment still wins over this hint.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1");
    // Before SDL's start: the connection may break inside it.
    const bool on_x11 = user_named ? SDL_strcasecmp(named, "x11") == 0 : have_x11;
    const bool on_wayland = user_named ? SDL_strcasecmp(named, "wayland") == 0 : !have_x11;
    const char* wayland_name = have_wayland ? wayland : "wayland-0";  // libwayland's default
    if (on_x11 || on_wayland) prepare_lost_line(on_x11 ? display : wayland_name);
    host_sdl_x11_catch_errors(on_x11);
    if (on_wayland) host_sdl_wayland_prepare_watch(wayland_name);
    if (on_x11 || on_wayland) catch_faults_of_a_lost_display();
    if (on_wayland && !host_sdl_wayland_seat_offered()) {
        std::snprintf(why, why_size, "the compositor %s offers no seat (no keyboard or pointer)",
                      wayland_name);
        return false;
    }
    host_sdl_check_buses();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const int exhausted = descriptors_exhausted();
        if (user_named) {
            std::snprintf(why, why_size, "the video driver '%s' does not start: %s", named,
                          exhausted != 0 ? std::strerror(exhausted) : SDL_GetError());
        } else if (exhausted != 0) {
            std::snprintf(why, why_size, "the display %s cannot be reached: %s", target,
                          std::strerror(exhausted));
        } else {
            std::snprintf(why, why_size, "the display %s cannot be reached", target);
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!user_named && (driver == nullptr || std::strcmp(driver, wanted) != 0)) {
        std::snprintf(why, why_size, "the display %s cannot be reached", target);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    host.video_up = true;
    if (on_wayland) host_sdl_wayland_watch();
    return true;
}

void host_sdl_stop_video() {
    host_sdl_wayland_stop_watching();
    if (host.video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    host.video_up = false;
}

int host_sdl_display_under_pointer() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point pointer = {x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return i;
    }
    return 0;
}

void host_sdl_close_window() {
    if (host.gl_context != nullptr) SDL_GL_DeleteContext(host.gl_context);
    if (host.window != nullptr) SDL_DestroyWindow(host.window);
    host.gl_context = nullptr;
    host.window = nullptr;
    host.handle.store(nullptr);
}

int host_open_window(int width, int height, int depth, int pages, uint32_t flags, int refresh_rate) {
    (void)pages;
    (void)refresh_rate;
    char why[512] = "";
    const bool gl = (flags & HOST_OPENGL) != 0 && !host.gdi_driver;
    const char* what = gl ? "an OpenGL window" : "the window";
    if (host.handle.load() != nullptr) {
        host_sdl_fail_line(what, "a window is already open");
        return 1;
    }
    switch (depth) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 15:
        case 16:
        case 24:
        case 32: break;
        default:
            std::snprintf(why, sizeof why, "colour depth %d is not one of 1, 2, 4, 8, 15, 16, 24, 32", depth);
            host_sdl_fail_line(what, why);
            return 1;
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::snprintf(why, sizeof why, "the size %d x %d is not one a window can have", width, height);
        host_sdl_fail_line(what, why);
        return 1;
    }
    host.flags = flags;
    host.width = width;
    host.height = height;
    const bool opened = gl ? (host.video_up || host_sdl_start_video(why, sizeof why)) &&
                                 host_sdl_open_gl_window(width, height, why, sizeof why)
                           : host_sdl_open_gdi_window(width, height, why, sizeof why);
    if (!host_sdl_wayland_connection_found()) stop_catching_faults();
    if (!opened) {
        host_sdl_fail_line(what, why);
        return 1;
    }
    if (gl) {
        host_sdl_show_new_window();
        host.handle.store(host.window);
    }
    return 0;
}

// On the window's thread, once it exists: the manager's hints, the caption, the icon, the screen
// saver off, then shown, raised and centred.
void host_sdl_show_new_window() {
    host_sdl_start_mode();
    host_sdl_offer_wm_actions(host.window, !(host.flags & HOST_NO_FULLSCREEN));
    host_sdl_apply_title();
    host_sdl_set_icon(host.window, host.gl_context != nullptr);
    host.screensaver_was_enabled = SDL_IsScreenSaverEnabled();
    SDL_DisableScreenSaver();
    host_sdl_map_window(host.window);
    SDL_ShowWindow(host.window);
    host_sdl_pin_shown_window(host.window);
    SDL_RaiseWindow(host.window);
    host_sdl_centre_frame(host.window);
}

// ---- functions: running window -----------------------------------------------------------------

void host_sdl_apply_title() {
    if (host.window == nullptr) return;
    char ansi[HOST_TITLE_BYTES + 1];
    bool given = false;
    {
        std::lock_guard<std::mutex> hold(host.lock);
        std::memcpy(ansi, host.title, sizeof ansi);
        given = host.title_given;
        host.title_changed = false;
    }
    char utf8[HOST_TITLE_UTF8_SIZE];
    if (given) {
        host_ansi_to_utf8(ansi, utf8, sizeof utf8);
    } else {
        std::snprintf(utf8, sizeof utf8, "%s", host.program_name);
    }
    SDL_SetWindowTitle(host.window, utf8);
}

void host_set_title(const char* text) {
    {
        std::lock_guard<std::mutex> hold(host.lock);
        std::snprintf(host.title, sizeof host.title, "%s", text != nullptr ? text : "");
        host.title_given = true;
        host.title_changed = true;
    }
    if (host.gdi_thread_running) {
        host_sdl_wake_window_thread();  // it sets the caption at its next pass
    } else {
        host_sdl_apply_title();
    }
}

void* host_window_handle() { return host.handle.load(); }

static void handle_window_event(const SDL_WindowEvent& window) {
    host_sdl_mode_window_event(window);
    switch (window.event) {
        case SDL_WINDOWEVENT_CLOSE: host_input_close_request(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: host_input_push_event(HOST_EVENT_FOCUS_GAINED, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: host_input_push_event(HOST_EVENT_FOCUS_LOST, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_ENTER: host_input_push_event(HOST_EVENT_POINTER_ENTER, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_LEAVE: host_input_push_event(HOST_EVENT_POINTER_LEAVE, 0, 0, 0, 0); break;
        default: break;
    }
    if (host.gdi_thread_running) host_sdl_gdi_window_event(window);
}

void host_sdl_handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: host_sdl_handle_key(event.key); break;
        case SDL_TEXTINPUT:
            if (!(SDL_GetModState() & KMOD_ALT)) host_input_text(event.text.text);
            break;
        case SDL_WINDOWEVENT: handle_window_event(event.window); break;
        case SDL_SYSWMEVENT: host_sdl_x11_event(event.syswm.msg); break;
        case SDL_MOUSEMOTION:
            host_input_push_event(HOST_EVENT_MOUSE_MOVE, event.motion.x, event.motion.y,
                                  static_cast<int32_t>(event.motion.state), 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
            host_input_push_event(event.button.clicks == 2 ? HOST_EVENT_DOUBLE_CLICK : HOST_EVENT_BUTTON_DOWN,
                                  event.button.x, event.button.y, event.button.button, 0);
            break;
        case SDL_MOUSEBUTTONUP:
            host_input_push_event(HOST_EVENT_BUTTON_UP, event.button.x, event.button.y, event.button.button,
                                  0);
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            if (event.wheel.y != 0) host_input_push_event(HOST_EVENT_WHEEL, x, y, event.wheel.y, 0);
            if (event.wheel.x != 0) host_input_push_event(HOST_EVENT_HWHEEL, x, y, event.wheel.x, 0);
            break;
        }
        default: break;  // SDL_QUIT only follows a close request, which is handled above
    }
}

// ---- functions: clock, pause, shutdown ---------------------------------------------------------

double host_seconds() {
    if (host.ticks_only) return static_cast<double>(SDL_GetTicks64()) * 0.001;
    return static_cast<double>(SDL_GetPerformanceCounter()) * host.seconds_per_tick;
}

void host_sleep_ms(int milliseconds) {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

void host_shutdown(int status) {
    const bool gl_context_left = close_everything();
    // A signal that came while the mode was being put back still ends the process as itself.
    if (deferred_signal.load() != 0) end_by_signal_now(deferred_signal.load());
    // With a context left, no exit handlers: the driver's own would tear it down after all.
    if (gl_context_left) _exit(status);
    std::exit(status);
}
