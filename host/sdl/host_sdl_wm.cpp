// host_sdl_wm.cpp - the window's pinned size as window managers meet it. SDL tells an X11 window
// manager the size is fixed (minimum = maximum size hints); here the window also says which of
// the manager's actions it offers (Motif hints: no resizing, and no maximising where it has no
// maximise box, which openbox and xfwm4 read), and a size forced on it anyway is asked back: a
// full-screen or maximise request (the manager's menu or key, wmctrl, a pager: the window then
// carries that state) becomes, with a maximise box, the host's full-screen switch; otherwise, and
// for a size alone (tiling: i3, herbstluftwm, xmonad), the window asks for its own size again and,
// once it has it, goes back to its place. Where a tiling manager refuses, the picture is fitted
// into the size it gives (host_fit.h). Without a display mode of the window's size, X11 full
// screen covers the output at its own mode (the manager's full-screen state, or the host itself
// without a manager), the picture scaled to fit; the manager ending that state ends the switch.
// The window's frame is placed here too, through Xlib (centred when shown, put back after full
// screen and after a forced size), so that SDL's changing idea of the frame (2.26 against 2.32)
// does not move it.
// On Wayland the window states its fixed size (xdg-shell minimum = maximum) before its first
// picture: SDL 2.26 creates the toplevel only when the window is shown and, where the compositor
// draws the title bar (no libdecor), sends no size limits with it, so sway would tile it and KWin
// offer resizing and maximising; SDL 2.32 sends them itself, the same values again do no harm.
// A full screen the compositor forces (its menu, `swaymsg fullscreen`) is SDL's to follow: with
// a full-screen mode of the window's size (treeview_gl) it scales the 1200 x 700 picture over the
// whole output (its mode emulation through wp_viewporter), which the host takes as its own
// full-screen switch; without one the window asks to leave full screen, back to its size.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "host_sdl.h"

// The window's X11 display and window, when it has them.
static bool x11_window(SDL_Window* window, Display** display, Window* x_window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *x_window = info.info.x11.window;
    return true;
}

// Up to `count` 32-bit items of a window property (longs to Xlib) into out; how many there were.
static unsigned long read_property(Display* display, Window window, const char* name, Atom type, long* out,
                                   unsigned long count) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return 0;
    Atom got_type = 0;
    int format = 0;
    unsigned long got = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, static_cast<long>(count), False, type, &got_type,
                           &format, &got, &after, &data) != Success ||
        format != 32) {
        got = 0;
    }
    if (got > 0) std::memcpy(out, data, got * sizeof(long));
    if (data != nullptr) XFree(data);
    return got;
}

// An EWMH window manager names its check window on the root window.
static bool window_manager_running(Display* display) {
    long check = 0;
    return read_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check,
                         1) == 1;
}

void host_sdl_offer_wm_actions(SDL_Window* window, bool maximise_box) {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display, &x_window)) return;
    // Motif window manager hints: flags (functions, decorations), functions, decorations, input
    // mode, status. Functions: move 4, minimise 8, maximise 16, close 32. Decorations: border 2,
    // title 8, menu 16, minimise button 32, maximise button 64.
    long hints[5] = {1 | 2, 4 | 8 | 32, 2 | 8 | 16 | 32, 0, 0};
    if (maximise_box) {
        hints[1] |= 16;
        hints[2] |= 64;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // the manager's state changes (host_sdl_x11_event)
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, x_window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

// Asks the window manager to drop its full-screen and maximised states, as the EWMH has a client do.
static void drop_wm_states(SDL_Window* window) {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display, &x_window)) return;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom pairs[2][2] = {{XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False), 0},
                              {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                               XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)}};
    for (const auto& pair : pairs) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = x_window;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 0;  // remove
        event.xclient.data.l[1] = static_cast<long>(pair[0]);
        event.xclient.data.l[2] = static_cast<long>(pair[1]);
        event.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(display);
}

bool host_sdl_on_wayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// The window's own size as a full-screen mode of its display (its refresh and format), for
// SDL's mode emulation on Wayland; false where the output is smaller than the window, which SDL
// cannot emulate.
bool host_sdl_window_sized_mode(SDL_Window* window, SDL_DisplayMode* mode) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode closest;
    if (SDL_GetDesktopDisplayMode(display, mode) != 0) return false;
    mode->w = host.width;
    mode->h = host.height;
    return SDL_GetClosestDisplayMode(display, mode, &closest) != nullptr;
}

void host_sdl_pin_shown_window(SDL_Window* window) {
    if (!host_sdl_on_wayland()) return;
    // Each call sends both limits (the fixed size) and commits them, before any picture.
    SDL_SetWindowMinimumSize(window, host.width, host.height);
    SDL_SetWindowMaximumSize(window, host.width, host.height);
    SDL_DisplayMode mode;
    if (!(host.flags & HOST_NO_FULLSCREEN) && host_sdl_window_sized_mode(window, &mode))
        SDL_SetWindowDisplayMode(window, &mode);
}

// The window's own place (its frame's corner) while it is neither full screen nor forced to another
// size: taken when it is centred and when the host's switch makes it full screen, put back when it
// ends (the managers that restore it themselves get the same place once more) and when a size the
// manager forced has been undone. A switch that follows a size the manager forced keeps the place
// from before.
// A manager changing a state redecorates and moves the window before its _NET_WM_STATE says so
// (fluxbox's full screen: the frame's extents 0, then the frame at the corner, then the state), so
// a move seen meanwhile, on a busy machine, looks like the user's: the place keeps the extents it
// was measured under, and a move under others is the manager's. (fluxbox drops its full screen on
// the host's request and restores its own geometry, the same place, before the window has its
// size again: the host's move back comes after it, and meets no later restore.)
static struct {
    bool known;
    bool restore;  // full screen through the host's switch: put it back after
    bool forced;   // the manager has just forced the size: where the window is now is not its place
    bool resized;  // the manager forced a size: put it back once the window has its own size again
    int x;
    int y;
    bool extents_named;  // the manager had named the frame's extents when the place was taken
    long extents[4];
} windowed_place;

static void move_frame(Display* display, Window x_window, int x, int y);
static bool frame_extents(Display* display, Window x_window, long extents[4], int tries);

// The place and the extents it is measured under.
static void take_place(int x, int y, bool named, const long extents[4]) {
    windowed_place.known = true;
    windowed_place.x = x;
    windowed_place.y = y;
    windowed_place.extents_named = named;
    std::memcpy(windowed_place.extents, extents, sizeof windowed_place.extents);
}

static void move_back(Display* display, Window x_window) {
    move_frame(display, x_window, windowed_place.x, windowed_place.y);
}

// Whether the manager holds the window full screen or maximised (its _NET_WM_STATE says so).
static bool manager_state_full(Display* display, Window x_window, bool* full_screen) {
    long atoms[16];
    const unsigned long count = read_property(display, x_window, "_NET_WM_STATE", XA_ATOM, atoms, 16);
    const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom vertical = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horizontal = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    bool any = false;
    *full_screen = false;
    for (unsigned long i = 0; i < count; i++) {
        const Atom atom = static_cast<Atom>(atoms[i]);
        if (atom == full) *full_screen = true;
        any = any || atom == full || atom == vertical || atom == horizontal;
    }
    return any;
}

// Back to the window's own size. On X11 asked of the server directly: SDL_SetWindowSize would take
// the size as had at once, and where a tiling manager refuses it SDL's surface and drawable sizes
// would no longer be the window's.
static void ask_own_size(SDL_Window* window) {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display, &x_window)) {
        SDL_SetWindowSize(window, host.width, host.height);
        return;
    }
    XResizeWindow(display, x_window, static_cast<unsigned>(host.width), static_cast<unsigned>(host.height));
    XFlush(display);
}

// X11 without a display mode of the window's size: full screen is a borderless window over the whole
// output at the desktop's own mode, the picture fitted into it (host_fit.h), as a monitor would
// show a mode of the window's size. A window manager is asked for its full-screen state (SDL's
// desktop full screen); without one the host covers the output itself.
static struct {
    bool on;
    bool seen;          // the manager has shown the full-screen state since the switch
    bool by_ourselves;  // no manager: the host moved and sized the window
} covering;

bool host_sdl_cover_output(SDL_Window* window, bool cover) {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display, &x_window)) return false;
    if (!cover) {
        if (!covering.on) return false;
        if (covering.by_ourselves) {
            XMoveResizeWindow(display, x_window, windowed_place.x, windowed_place.y,
                              static_cast<unsigned>(host.width), static_cast<unsigned>(host.height));
            XFlush(display);
        } else {
            SDL_SetWindowFullscreen(window, 0);
            ask_own_size(window);
        }
        covering = {};
        return true;
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return false;
    covering = {true, false, !window_manager_running(display)};
    if (covering.by_ourselves) {
        XMoveResizeWindow(display, x_window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                          static_cast<unsigned>(bounds.h));
        XFlush(display);
        return true;
    }
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        covering = {};
        return false;
    }
    return true;
}

// The manager ended the covering full screen itself (its own key, wmctrl): the host's switch goes
// back with it.
static void follow_manager_on_x11() {
    Display* display = nullptr;
    Window x_window = 0;
    if (!covering.on || covering.by_ourselves || !x11_window(host.window, &display, &x_window)) return;
    bool full_screen = false;
    manager_state_full(display, x_window, &full_screen);
    if (full_screen) {
        covering.seen = true;
    } else if (covering.seen) {
        host_sdl_toggle_fullscreen();
    }
}

void host_sdl_follow_full_screen() {
    if (host.window == nullptr) return;
    if (!host_sdl_on_wayland()) {
        follow_manager_on_x11();
        return;
    }
    if (host_sdl_in_kiosk()) return;
    const Uint32 flags = SDL_GetWindowFlags(host.window);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    const bool scaled_mode = full && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full == host.fullscreen) return;
    if (!full) {
        host.fullscreen = false;  // the compositor ended it
    } else if (scaled_mode && !(host.flags & HOST_NO_FULLSCREEN)) {
        host.fullscreen = true;  // the window's mode, scaled over the output
    } else if (!host_sdl_kiosk_imposed(KIOSK_FULL_SCREEN)) {
        SDL_SetWindowFullscreen(host.window, 0);  // refused: back to the window's size
    }
}
// The manager's full-screen or maximise request is the maximise box's: the host's switch; true when
// the window went full screen by it.
static bool switch_for_manager() {
    if (host.flags & HOST_NO_FULLSCREEN) return false;
    windowed_place.forced = true;
    host_sdl_toggle_fullscreen();
    windowed_place.forced = false;
    return host.fullscreen;
}

void host_sdl_size_changed(int width, int height) {
    if (host.window == nullptr || host_sdl_in_kiosk()) return;  // a kiosk's size is the window's
    Display* display = nullptr;
    Window x_window = 0;
    const bool x11 = x11_window(host.window, &display, &x_window);
    if (width == host.width && height == host.height) {
        // A forced size undone (by the host's request or the manager): back at its place.
        if (windowed_place.resized && !host.fullscreen && x11 && windowed_place.known)
            move_back(display, x_window);
        windowed_place.resized = false;
        return;
    }
    if (host.fullscreen) {
        // The host's own switch; covering the output, another size forced on it ends it first.
        SDL_Rect bounds;
        if (!covering.on || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(host.window), &bounds) != 0 ||
            (width == bounds.w && height == bounds.h))
            return;
        host_sdl_toggle_fullscreen();
    }
    // A tiling manager forces a size without any such state; it is asked for the window's own
    // size, and where it refuses, the picture is fitted into what it gives.
    bool full_screen = false;
    const bool asked_full = !x11 || manager_state_full(display, x_window, &full_screen);
    if (!windowed_place.resized) windowed_place.resized = windowed_place.known;
    drop_wm_states(host.window);
    SDL_RestoreWindow(host.window);
    ask_own_size(host.window);
    if (asked_full && switch_for_manager()) windowed_place.resized = false;
}

// Moved by the user or the manager while at its own size and in no forced state: its new place.
void host_sdl_window_moved() {
    Display* display = nullptr;
    Window x_window = 0;
    if (host.window == nullptr || host.fullscreen || windowed_place.resized || !windowed_place.known ||
        !x11_window(host.window, &display, &x_window))
        return;
    bool full_screen = false;
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (manager_state_full(display, x_window, &full_screen) ||
        !XGetWindowAttributes(display, x_window, &attributes) || attributes.width != host.width ||
        attributes.height != host.height ||
        !XTranslateCoordinates(display, x_window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return;
    long extents[4];
    const bool named = frame_extents(display, x_window, extents, 1);
    // Redecorated since the place was taken: the manager is changing a state (naming the extents
    // for the first time after the map aside).
    if (windowed_place.extents_named &&
        (!named || std::memcmp(extents, windowed_place.extents, sizeof extents) != 0))
        return;
    take_place(x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]), named, extents);
}

// X11: the manager changed the window's _NET_WM_STATE, which SDL reports no event for. A full-screen
// or maximised state set while the window keeps its size (openbox honours the fixed size and only
// moves the window to the corner) is met as a forced size is; one that came with a new size is
// the size's to handle.
void host_sdl_x11_event(const SDL_SysWMmsg* message) {
    Display* display = nullptr;
    Window x_window = 0;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || host.window == nullptr) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type != PropertyNotify || !x11_window(host.window, &display, &x_window) ||
        event.xproperty.window != x_window ||
        event.xproperty.atom != XInternAtom(display, "_NET_WM_STATE", False))
        return;
    follow_manager_on_x11();
    bool full_screen = false;
    XWindowAttributes attributes = {};
    if (host.fullscreen || !manager_state_full(display, x_window, &full_screen) ||
        !XGetWindowAttributes(display, x_window, &attributes) || attributes.width != host.width ||
        attributes.height != host.height)
        return;
    drop_wm_states(host.window);
    SDL_RestoreWindow(host.window);
    if (!switch_for_manager() && windowed_place.known) move_back(display, x_window);
}

void host_sdl_manager_maximised() {
    SDL_RestoreWindow(host.window);
    // On Wayland the switch waits for the compositor's answer to the restore: a kiosk maximises
    // again (host_sdl_kiosk.cpp). Switching at once raced cage's answer: where cage answered the
    // restore and the switch in one configure, SDL reported no new maximise and the window stayed
    // in SDL's emulated mode, which cage (no wp_viewporter) showed unscaled in the output's corner.
    if (host_sdl_on_wayland()) {
        host_sdl_kiosk_await_answer();
        return;
    }
    if (!host.fullscreen) switch_for_manager();
}

void host_sdl_manager_let_go() {
    if (!host.fullscreen) switch_for_manager();
}

// The frame's extents (left, right, top, bottom) as the manager names them once it has framed the
// window, moments after mapping; read from the server (SDL's copy follows only its events), all 0
// where nobody frames it; whether the manager named them.
static bool frame_extents(Display* display, Window x_window, long extents[4], int tries) {
    for (int i = 0; i < tries; i++) {
        if (read_property(display, x_window, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4) == 4) return true;
        SDL_Delay(3);
    }
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    return false;
}

// The window is placed with Xlib, not SDL_SetWindowPosition, which takes the client area's corner
// and subtracts the frame's extents as SDL knows them: SDL 2.26 knows none right after showing,
// later versions wait for them there. And on leaving full screen SDL 2.32 moves the window to its
// old client corner less the full-screen frame's extents (none), which puts the frame's corner
// where the client area was. A position asked of the manager is where it puts the frame's corner
// (north-west gravity), under every version.
static void move_frame(Display* display, Window x_window, int x, int y) {
    XMoveWindow(display, x_window, x, y);
    XFlush(display);
}

void host_sdl_keep_windowed_place(SDL_Window* window) {
    Display* display = nullptr;
    Window x_window = 0;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!x11_window(window, &display, &x_window)) return;
    if (!windowed_place.forced &&
        XTranslateCoordinates(display, x_window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        long extents[4];
        const bool named = frame_extents(display, x_window, extents, 1);
        take_place(x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]), named, extents);
    }
    windowed_place.restore = windowed_place.known;
}

// Without a window manager nobody puts a full-screen window where the changed mode shows (the top
// left corner of its display): the host does.
void host_sdl_place_for_full_screen(SDL_Window* window, bool full_screen) {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display, &x_window)) return;
    if (!full_screen) {
        if (windowed_place.restore) move_back(display, x_window);
        windowed_place.restore = false;
        return;
    }
    SDL_Rect bounds;
    if (window_manager_running(display) ||
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0)
        return;
    move_frame(display, x_window, bounds.x, bounds.y);
}

// Once shown (the manager has framed it by then, or never will): the whole frame, decorations
// included, centred on the window's display and kept on it, so that on a screen barely larger
// than the window neither the title bar nor the bottom edge is lost.
void host_sdl_centre_frame(SDL_Window* window) {
    Display* display_x = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display_x, &x_window) || !window_manager_running(display_x)) return;
    long extents[4];
    const bool named = frame_extents(display_x, x_window, extents, 100);
    const int left = static_cast<int>(extents[0]);
    const int right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]);
    const int bottom = static_cast<int>(extents[3]);
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    const int frame_width = host.width + left + right;
    const int frame_height = host.height + top + bottom;
    int x = usable.x + (usable.w - frame_width) / 2;
    int y = usable.y + (usable.h - frame_height) / 2;
    if (x < usable.x) x = usable.x;  // larger than the screen: its top left corner stays on it
    if (y < usable.y) y = usable.y;
    move_frame(display_x, x_window, x, y);
    take_place(x, y, named, extents);
}
