// host_sdl.cpp - the host services over SDL2 (X11 or Wayland).
//
// OpenGL mode runs on the caller's thread: host_present swaps, then drains SDL's event queue into
// the shared key buffer and event queue (host_input.cpp).
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host.h"
#include "host_input.h"

// ---- types -------------------------------------------------------------------------------------

struct ScanEntry {
    SDL_Scancode sdl;
    int16_t pc;     // PC scan code, HOST_SCAN_EXTENDED added for the E0 group
    bool extended;  // reads as 255 then the scan code
};

// ---- module state ------------------------------------------------------------------------------

static struct {
    // Prefix of the error lines, and the window title until host_set_title is called.
    char program_name[256];
    // Kept in the caller's encoding and converted by apply_title, so a title can be given before
    // the window exists.
    char pending_title[HOST_TITLE_BYTES + 1];
    bool title_given;
    bool gdi_driver;
    // Set once SDL's video has started and kept, so a later open does not start it again.
    bool video_up;
    // Null while no window is open; the functions that need a window test this first.
    SDL_Window* window;
    SDL_GLContext gl_context;
    uint32_t flags;
    // The size asked for at opening; toggle_fullscreen looks for a display mode of exactly this
    // size.
    int width;
    int height;
    // The setting found at opening, put back by host_shutdown.
    bool screensaver_was_enabled;
    bool fullscreen;
    double seconds_per_tick;
    // True when there is no performance counter; host_seconds then counts milliseconds.
    bool ticks_only;
} host;

// Searched from end to end by handle_key, so the order does not matter. The extended flag is
// separate from the E0 offset: F1 (0x3B) has no offset yet reads as 255 and its code, while right
// Ctrl (0x11D) has the offset and does not. Two SDL keys share 0x2B, since keyboards differ in
// which of them they have.
static const ScanEntry SCAN_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_1, 0x02, false}, {SDL_SCANCODE_2, 0x03, false},
    {SDL_SCANCODE_3, 0x04, false}, {SDL_SCANCODE_4, 0x05, false}, {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false}, {SDL_SCANCODE_7, 0x08, false}, {SDL_SCANCODE_8, 0x09, false},
    {SDL_SCANCODE_9, 0x0A, false}, {SDL_SCANCODE_0, 0x0B, false}, {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false}, {SDL_SCANCODE_BACKSPACE, 0x0E, false}, {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false}, {SDL_SCANCODE_W, 0x11, false}, {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false}, {SDL_SCANCODE_T, 0x14, false}, {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_U, 0x16, false}, {SDL_SCANCODE_I, 0x17, false}, {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, false}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false}, {SDL_SCANCODE_LCTRL, 0x1D, false}, {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_S, 0x1F, false}, {SDL_SCANCODE_D, 0x20, false}, {SDL_SCANCODE_F, 0x21, false},
    {SDL_SCANCODE_G, 0x22, false}, {SDL_SCANCODE_H, 0x23, false}, {SDL_SCANCODE_J, 0x24, false},
    {SDL_SCANCODE_K, 0x25, false}, {SDL_SCANCODE_L, 0x26, false}, {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false}, {SDL_SCANCODE_GRAVE, 0x29, false}, {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false}, {SDL_SCANCODE_NONUSHASH, 0x2B, false}, {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_X, 0x2D, false}, {SDL_SCANCODE_C, 0x2E, false}, {SDL_SCANCODE_V, 0x2F, false},
    {SDL_SCANCODE_B, 0x30, false}, {SDL_SCANCODE_N, 0x31, false}, {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_COMMA, 0x33, false}, {SDL_SCANCODE_PERIOD, 0x34, false}, {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, false}, {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false}, {SDL_SCANCODE_CAPSLOCK, 0x3A, false}, {SDL_SCANCODE_F1, 0x3B, true},
    {SDL_SCANCODE_F2, 0x3C, true}, {SDL_SCANCODE_F3, 0x3D, true}, {SDL_SCANCODE_F4, 0x3E, true},
    {SDL_SCANCODE_F5, 0x3F, true}, {SDL_SCANCODE_F6, 0x40, true}, {SDL_SCANCODE_F7, 0x41, true},
    {SDL_SCANCODE_F8, 0x42, true}, {SDL_SCANCODE_F9, 0x43, true}, {SDL_SCANCODE_F10, 0x44, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false}, {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false}, {SDL_SCANCODE_KP_9, 0x49, false}, {SDL_SCANCODE_KP_MINUS, 0x4A, false},
    {SDL_SCANCODE_KP_4, 0x4B, false}, {SDL_SCANCODE_KP_5, 0x4C, false}, {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false}, {SDL_SCANCODE_KP_1, 0x4F, false}, {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false}, {SDL_SCANCODE_KP_0, 0x52, false}, {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false}, {SDL_SCANCODE_F11, 0x57, true}, {SDL_SCANCODE_F12, 0x58, true},
    {SDL_SCANCODE_KP_ENTER, 0x11C, false}, {SDL_SCANCODE_RCTRL, 0x11D, false}, {SDL_SCANCODE_KP_DIVIDE, 0x135, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x137, false}, {SDL_SCANCODE_RALT, 0x138, false}, {SDL_SCANCODE_PAUSE, 0x145, false},
    {SDL_SCANCODE_HOME, 0x147, true}, {SDL_SCANCODE_UP, 0x148, true}, {SDL_SCANCODE_PAGEUP, 0x149, true},
    {SDL_SCANCODE_LEFT, 0x14B, true}, {SDL_SCANCODE_RIGHT, 0x14D, true}, {SDL_SCANCODE_END, 0x14F, true},
    {SDL_SCANCODE_DOWN, 0x150, true}, {SDL_SCANCODE_PAGEDOWN, 0x151, true}, {SDL_SCANCODE_INSERT, 0x152, true},
    {SDL_SCANCODE_DELETE, 0x153, true}, {SDL_SCANCODE_LGUI, 0x15B, false}, {SDL_SCANCODE_RGUI, 0x15C, false},
    {SDL_SCANCODE_APPLICATION, 0x15D, false},
};

// ---- functions: start-up and failures ----------------------------------------------------------

static void fail_line(const char* what, const char* why) {
    // Takes its prefix from host.program_name, so host_init has to run before the first failure
    // for the line to name the program.
    std::fprintf(stderr, "%s: cannot open %s: %s\n", host.program_name, what, why);
}

// Prefers the real path of the running executable over argv[0], which the starting process may set
// to anything. The directory and the last extension are then removed.
static void set_program_name(const char* argv0) {
    char path[4096];
    // readlink writes no terminator, so one byte is kept back for the zero added below.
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
    // A dot at the very start is not an extension: "viewer.bin" becomes "viewer", but ".viewer"
    // keeps its whole name.
    if (dot != nullptr && dot != host.program_name) *dot = 0;
}

// Has to run before the first window is opened, because SDL reads these hints when its video and
// event parts start. It starts no subsystem itself, so a program that never opens a window needs
// no display.
void host_init(int argc, char** argv) {
    set_program_name(argc > 0 ? argv[0] : nullptr);
    // Ctrl+C and SIGTERM keep their default meaning instead of becoming a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The screen saver is switched off only while the window is open, by host_open_window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    host.ticks_only = frequency == 0;
    // Without it host_seconds would multiply by zero and stand still.
    host.seconds_per_tick = host.ticks_only ? 0.001 : 1.0 / static_cast<double>(frequency);
}

// The comparison is case-sensitive; any other name, or null, clears an earlier choice of GDI.
void host_select_driver(const char* name) {
    host.gdi_driver = name != nullptr && std::strcmp(name, "GDI") == 0;
}

// A real display, or the driver the user named; never SDL's silent fall-back to an invisible one.
static bool start_video(char* why, size_t why_size) {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    // An empty variable counts as not set, here and for the two display variables.
    const bool user_named = named != nullptr && named[0] != 0;
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool have_display = (display != nullptr && display[0] != 0) || (wayland != nullptr && wayland[0] != 0);
    if (!user_named && !have_display) {
        std::snprintf(why, why_size, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return false;
    }
    // X11 wins when both displays are announced, and target keeps the matching name for the error
    // text.
    const char* target = display != nullptr && display[0] != 0 ? display : wayland;
    const char* wanted = display != nullptr && display[0] != 0 ? "x11" : "wayland";
    if (!user_named) SDL_SetHint(SDL_HINT_VIDEODRIVER, wanted);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (user_named) {
            std::snprintf(why, why_size, "the video driver '%s' does not start: %s", named, SDL_GetError());
        } else {
            std::snprintf(why, why_size, "the display %s cannot be reached", target);
        }
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // A start that succeeded with another driver than the one wanted is treated as a failure. The
    // subsystem is shut down again so that the next attempt begins afresh and video_up stays
    // false.
    if (!user_named && (driver == nullptr || std::strcmp(driver, wanted) != 0)) {
        std::snprintf(why, why_size, "the display %s cannot be reached", target);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    host.video_up = true;
    return true;
}

// Called both when the title changes and when the window opens; with no window it does nothing,
// and the stored title is used at opening.
static void apply_title() {
    if (host.window == nullptr) return;
    char utf8[HOST_TITLE_UTF8_SIZE];
    if (host.title_given) {
        host_ansi_to_utf8(host.pending_title, utf8, sizeof utf8);
    } else {
        std::snprintf(utf8, sizeof utf8, "%s", host.program_name);
    }
    SDL_SetWindowTitle(host.window, utf8);
}

// Picks the display on which the user is working, so the window opens there. Needs SDL's video
// running; falls back to display 0 when no display's bounds contain the pointer.
static int display_under_pointer() {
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

// Copes with a half-built state, such as a window whose context failed. The context goes first
// because it belongs to the window, and both pointers are cleared so that a second call does
// nothing.
static void close_window() {
    if (host.gl_context != nullptr) SDL_GL_DeleteContext(host.gl_context);
    if (host.window != nullptr) SDL_DestroyWindow(host.window);
    host.gl_context = nullptr;
    host.window = nullptr;
}

// Tries an accelerated context, then any kind, and checks what was really obtained. On success the
// window is still hidden and its context current; on failure nothing stays open and why holds the
// reason.
static bool open_gl_window(int width, int height, char* why, size_t why_size) {
    const int display = display_under_pointer();
    // Accelerated where the driver offers it, any otherwise.
    static const int ACCELERATED_CHOICES[] = {1, -1};
    for (int accelerated : ACCELERATED_CHOICES) {
        // Clears what the previous round asked for, so each attempt starts from SDL's defaults.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, accelerated);
        // The attributes must be set by now, because the window's pixel format is chosen when it
        // is created.
        host.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                       width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (host.window != nullptr) host.gl_context = SDL_GL_CreateContext(host.window);
        if (host.gl_context != nullptr) break;
        // Copied before close_window, whose own SDL calls could replace the error text. If both
        // rounds fail, the second one's reason is reported.
        std::snprintf(why, why_size, "%s", SDL_GetError());
        close_window();
    }
    if (host.window == nullptr) return false;
    int depth_bits = 0;
    int double_buffered = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth_bits);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &double_buffered);
    // The attributes are requests, so a context can be created that falls short of them; the
    // actual values are read back and tested.
    if (depth_bits < 16 || double_buffered == 0) {
        std::snprintf(why, why_size, "the OpenGL context has %d depth bits and %s buffering (16 and double needed)",
                      depth_bits, double_buffered ? "double" : "single");
        close_window();
        return false;
    }
    SDL_GL_MakeCurrent(host.window, host.gl_context);
    return true;
}

// Returns 0 when the window is open and 1 after printing one line to stderr. Arguments are checked
// before SDL is touched, and the module state describing the window is written only once it
// exists, so a refused call leaves an open window as it was.
int host_open_window(int width, int height, int depth, int pages, uint32_t flags, int refresh_rate) {
    (void)pages;
    (void)refresh_rate;
    char why[512] = "";
    const char* what = (flags & HOST_OPENGL) ? "an OpenGL window" : "the window";
    if (host.window != nullptr) {
        fail_line(what, "a window is already open");
        return 1;
    }
    // The depth is checked against the permitted values and not used further: the context asks for
    // 8 bits per colour channel whatever was passed.
    switch (depth) {
        case 1: case 2: case 4: case 8: case 15: case 16: case 24: case 32: break;
        default:
            std::snprintf(why, sizeof why, "colour depth %d is not one of 1, 2, 4, 8, 15, 16, 24, 32", depth);
            fail_line(what, why);
            return 1;
    }
    if (width <= 0 || height <= 0) {
        std::snprintf(why, sizeof why, "the size %d x %d is empty", width, height);
        fail_line(what, why);
        return 1;
    }
    // Choosing the GDI driver refuses the window even when the OpenGL flag is given.
    if (host.gdi_driver || !(flags & HOST_OPENGL)) {
        fail_line(what, "only OpenGL windows are available in this build");
        return 1;
    }
    if (!host.video_up && !start_video(why, sizeof why)) {
        fail_line(what, why);
        return 1;
    }
    if (!open_gl_window(width, height, why, sizeof why)) {
        fail_line(what, why);
        return 1;
    }
    host.flags = flags;
    host.width = width;
    host.height = height;
    apply_title();
    // Read before the next line switches it off; the other way round it would always be false.
    host.screensaver_was_enabled = SDL_IsScreenSaverEnabled();
    SDL_DisableScreenSaver();
    // Shown only after the title is set, so the window never appears with the empty title it was
    // created with.
    SDL_ShowWindow(host.window);
    SDL_RaiseWindow(host.window);
    return 0;
}

// ---- functions: running window -----------------------------------------------------------------

void host_set_title(const char* text) {
    // Text beyond HOST_TITLE_BYTES is cut off. Null becomes an empty title, which still counts as
    // given and so replaces the program name.
    std::snprintf(host.pending_title, sizeof host.pending_title, "%s", text != nullptr ? text : "");
    host.title_given = true;
    apply_title();
}

void* host_window_handle() {
    return host.window;
}

// Full screen at the window's own size, where the display offers that mode; else nothing changes.
static void toggle_fullscreen() {
    // Reached from Alt+Enter and from the maximise box. The opening flag HOST_NO_FULLSCREEN turns
    // both into no-ops here.
    if (host.flags & HOST_NO_FULLSCREEN) return;
    if (host.fullscreen) {
        SDL_SetWindowFullscreen(host.window, 0);
        host.fullscreen = false;
        return;
    }
    const int display = SDL_GetWindowDisplayIndex(host.window);
    for (int i = 0; i < SDL_GetNumDisplayModes(display); i++) {
        SDL_DisplayMode mode;
        // An exact match is required: a 640x480 window passes over 800x600, and with no match the
        // loop ends without a change.
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != host.width || mode.h != host.height) continue;
        if (SDL_SetWindowDisplayMode(host.window, &mode) == 0 && SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN) == 0) {
            host.fullscreen = true;
        } else {
            // Goes back to a plain window after a partial switch; host.fullscreen stays false, so
            // the next toggle tries again.
            SDL_SetWindowFullscreen(host.window, 0);
        }
        // The first mode of the right size decides the outcome; others of that size are not tried.
        return;
    }
}

// The KMOD masks cover the left and right key together, so the viewers cannot tell the two sides
// apart.
static int32_t modifiers_of(Uint16 mod) {
    return ((mod & KMOD_SHIFT) ? HOST_MOD_SHIFT : 0) | ((mod & KMOD_CTRL) ? HOST_MOD_CTRL : 0) |
           ((mod & KMOD_ALT) ? HOST_MOD_ALT : 0);
}

// Turns an SDL key event into the arguments of host_input_key, which decides what is queued. The
// scan code comes from the key's physical position and the character from its layout-dependent
// symbol. A key missing from the table is still passed on, with scan code 0 and not extended.
static void handle_key(const SDL_KeyboardEvent& key) {
    const ScanEntry* entry = nullptr;
    for (const ScanEntry& candidate : SCAN_TABLE) {
        if (candidate.sdl == key.keysym.scancode) entry = &candidate;
    }
    const int32_t modifiers = modifiers_of(key.keysym.mod);
    const bool down = key.state == SDL_PRESSED;
    // Repeats are left out so that holding Alt+Enter switches once. The key still goes on to
    // host_input_key below, which queues an event for it but no typed character because of Alt.
    if (down && !key.repeat && (modifiers & HOST_MOD_ALT) &&
        (key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER)) {
        toggle_fullscreen();
    }
    // Keys that type a control character; printable ones arrive as text.
    int32_t character = 0;
    switch (key.keysym.sym) {
        case SDLK_ESCAPE: character = 27; break;
        case SDLK_RETURN: case SDLK_KP_ENTER: character = 13; break;
        case SDLK_BACKSPACE: character = 8; break;
        case SDLK_TAB: character = 9; break;
        default:
            // Ctrl with a letter types its place in the alphabet: Ctrl+C gives 'c' - 'a' + 1 = 3.
            // SDL sends no text for these, so they have to be made here.
            if ((modifiers & HOST_MOD_CTRL) && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z)
                character = key.keysym.sym - SDLK_a + 1;
    }
    // Release is tested first, then repeat, so a press is what remains: down and not repeated.
    const HostKeyAction action = !down ? host_key_release : key.repeat ? host_key_repeat : host_key_press;
    host_input_key(action, entry != nullptr ? entry->pc : 0, character, entry != nullptr && entry->extended, modifiers);
}

static void handle_window_event(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_CLOSE: host_input_close_request(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: host_input_push_event(HOST_EVENT_FOCUS_GAINED, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: host_input_push_event(HOST_EVENT_FOCUS_LOST, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_ENTER: host_input_push_event(HOST_EVENT_POINTER_ENTER, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_LEAVE: host_input_push_event(HOST_EVENT_POINTER_LEAVE, 0, 0, 0, 0); break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The maximise box means full screen at the window's size; the size stays pinned.
            SDL_RestoreWindow(host.window);
            // Being a toggle, this leaves full screen if it was already on.
            toggle_fullscreen();
            break;
        default: break;
    }
}

static void handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: case SDL_KEYUP: handle_key(event.key); break;
        case SDL_TEXTINPUT:
            // Keeps Alt combinations from typing, matching the rule host_input_key applies to
            // keys.
            if (!(SDL_GetModState() & KMOD_ALT)) host_input_text(event.text.text);
            break;
        case SDL_WINDOWEVENT: handle_window_event(event.window); break;
        case SDL_MOUSEMOTION:
            host_input_push_event(HOST_EVENT_MOUSE_MOVE, event.motion.x, event.motion.y, static_cast<int32_t>(event.motion.state), 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Only the second click of a series is a double click; a third is an ordinary button
            // press again. It replaces the press event, while the release is reported as usual.
            host_input_push_event(event.button.clicks == 2 ? HOST_EVENT_DOUBLE_CLICK : HOST_EVENT_BUTTON_DOWN, event.button.x,
                                  event.button.y, event.button.button, 0);
            break;
        case SDL_MOUSEBUTTONUP:
            host_input_push_event(HOST_EVENT_BUTTON_UP, event.button.x, event.button.y, event.button.button, 0);
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The wheel event's x and y are scroll amounts, so the pointer position is asked for
            // separately.
            SDL_GetMouseState(&x, &y);
            if (event.wheel.y != 0) host_input_push_event(HOST_EVENT_WHEEL, x, y, event.wheel.y, 0);
            // One SDL event can scroll both ways and then gives two records, vertical first.
            if (event.wheel.x != 0) host_input_push_event(HOST_EVENT_HWHEEL, x, y, event.wheel.x, 0);
            break;
        }
        default: break;  // SDL_QUIT only follows a close request, which is handled above
    }
}

// The one place where SDL's events are collected: a viewer that stops presenting also stops
// receiving keys, mouse and close requests. Without a window it returns at once and drains
// nothing.
void host_present() {
    if (host.window == nullptr) return;
    SDL_GL_SwapWindow(host.window);
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
}

// ---- functions: clock, pause, shutdown ---------------------------------------------------------

double host_seconds() {
    // Either clock starts at an arbitrary point, so only the difference between two readings has a
    // meaning.
    if (host.ticks_only) return static_cast<double>(SDL_GetTicks64()) * 0.001;
    return static_cast<double>(SDL_GetPerformanceCounter()) * host.seconds_per_tick;
}

void host_sleep_ms(int milliseconds) {
    // The test also protects the cast: -1 would turn into 4294967295 ms, a pause of about 49 days.
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

// Does not return. It undoes the opening in reverse and then ends the process with the given
// status.
void host_shutdown(int status) {
    if (host.window != nullptr) {
        // Leaves full screen while the window still exists, so the desktop gets its own display
        // mode back.
        if (host.fullscreen) SDL_SetWindowFullscreen(host.window, 0);
        close_window();
        // Must come before SDL_Quit, while video is still running; a screen saver that was already
        // off is left off.
        if (host.screensaver_was_enabled) SDL_EnableScreenSaver();
    }
    host_input_reset();
    if (host.video_up) SDL_Quit();
    std::fflush(nullptr);
    std::exit(status);
}
