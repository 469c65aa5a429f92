// host_sdl_x11.cpp - the window under X11 and its window manager: what the desktop does to the
// window reported to the mode's owner (host_window_mode.h), and what it decides done through Xlib.
// - Hints: SDL tells the manager the size is fixed (minimum = maximum); the Motif hints here say
//   which actions the window offers (no resizing; maximising only with a maximise box), for the
//   managers that read them.
// - Reports: the manager's _NET_WM_STATE (full screen, maximised: only from a manager that offers a
//   maximise, a tiler's mark of its layout is none), each new size, each move while the window is
//   at its own size in no state (the place), the frame's extents it is measured under.
// - Applies: states dropped (as the EWMH has a client ask), its own size asked of the server (not
//   SDL_SetWindowSize, which would take the size as had at once: where a tiling manager refuses,
//   SDL's surface and drawable sizes would no longer be the window's), the frame put back at its
//   place, and the host's full screen: a display mode of the window's size where the server has one,
//   otherwise the output covered at its own mode, as the manager's full-screen state or, without a
//   living manager, by the host itself.
// - The map watch: SDL_ShowWindow waits for MapNotify for good, and a map request a manager loses
//   while it starts is never answered: the map is asked for first and watched with a deadline.
// Frames are placed with XMoveWindow, not SDL_SetWindowPosition, which takes the client area's
// corner less the frame's extents as SDL knows them, and SDL does not always know them yet (right
// after showing, on leaving full screen: docs/desktops.md, "host/sdl/host_sdl_x11.cpp"): a
// position asked of the manager is where it puts the frame's corner (north-west gravity).
// Limits: one window on one screen; a manager that places the client's corner, not the frame's,
// where it is asked is learnt from the first move back and met from then on. The X display going
// away and X errors: host_sdl_x11_lost.cpp.
// Depends on SDL2 (its window's X11 handles, SDL_SYSWMEVENT) and Xlib.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "host_sdl.h"
#include "host_window_mode.h"

// ---- the window and its atoms ------------------------------------------------------------------

static struct {
    Display* display;  // the atoms' display
    Atom state;
    Atom full_screen;
    Atom maximised_vertically;
    Atom maximised_horizontally;
    Atom frame_extents;
    Atom check;
    Atom motif_hints;
    Atom supported;
    Atom maximise_action_vertically;
    Atom maximise_action_horizontally;
} atoms;

// The window's X11 display and window, when it has them; the atoms interned once for that display.
static bool x11_window(SDL_Window* window, Display** display, Window* x_window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *x_window = info.info.x11.window;
    if (atoms.display != *display) {
        atoms.display = *display;
        atoms.state = XInternAtom(*display, "_NET_WM_STATE", False);
        atoms.full_screen = XInternAtom(*display, "_NET_WM_STATE_FULLSCREEN", False);
        atoms.maximised_vertically = XInternAtom(*display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        atoms.maximised_horizontally = XInternAtom(*display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        atoms.frame_extents = XInternAtom(*display, "_NET_FRAME_EXTENTS", False);
        atoms.check = XInternAtom(*display, "_NET_SUPPORTING_WM_CHECK", False);
        atoms.motif_hints = XInternAtom(*display, "_MOTIF_WM_HINTS", False);
        atoms.supported = XInternAtom(*display, "_NET_SUPPORTED", False);
        atoms.maximise_action_vertically = XInternAtom(*display, "_NET_WM_ACTION_MAXIMIZE_VERT", False);
        atoms.maximise_action_horizontally = XInternAtom(*display, "_NET_WM_ACTION_MAXIMIZE_HORZ", False);
    }
    return true;
}

// A property of a window that may be gone (another client's) fails with BadWindow: that failure is
// the answer, not an error for Xlib's handler to end the process on.
static bool property_failed = false;
static int note_failure(Display*, XErrorEvent*) {
    property_failed = true;
    return 0;
}

// Up to `count` 32-bit items of a window property (longs to Xlib) into out; how many there were
// (none for a window of another client's that does not exist).
static unsigned long read_property(Display* display, Window window, Atom atom, Atom type, long* out,
                                   unsigned long count, bool foreign = false) {
    Atom got_type = 0;
    int format = 0;
    unsigned long got = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XErrorHandler before = nullptr;
    if (foreign) {
        XSync(display, False);
        property_failed = false;
        before = XSetErrorHandler(note_failure);
    }
    const int status = XGetWindowProperty(display, window, atom, 0, static_cast<long>(count), False, type,
                                          &got_type, &format, &got, &after, &data);
    if (foreign) {
        XSync(display, False);
        XSetErrorHandler(before);
    }
    if (status != Success || (foreign && property_failed) || format != 32) got = 0;
    if (got > 0) std::memcpy(out, data, got * sizeof(long));
    if (data != nullptr) XFree(data);
    return got;
}

// An EWMH window manager runs: the check window named on the root exists and names itself. A
// manager that died leaves the root's property behind with its window gone.
static bool window_manager_running(Display* display) {
    long check = 0;
    long itself = 0;
    return read_property(display, DefaultRootWindow(display), atoms.check, XA_WINDOW, &check, 1) == 1 &&
           read_property(display, static_cast<Window>(check), atoms.check, XA_WINDOW, &itself, 1, true) == 1 &&
           itself == check;
}

// The manager offers its users a maximise: it names a maximise action among the hints it supports.
// One that names none marks a window maximised only to describe its layout (a tiled window that
// fills its workspace: docs/desktops.md, "host/sdl/host_sdl_x11.cpp"): a tile, no maximise.
static bool manager_maximises(Display* display) {
    long items[512];
    const unsigned long count =
        read_property(display, DefaultRootWindow(display), atoms.supported, XA_ATOM, items, 512);
    for (unsigned long i = 0; i < count; i++) {
        const Atom atom = static_cast<Atom>(items[i]);
        if (atom == atoms.maximise_action_vertically || atom == atoms.maximise_action_horizontally) return true;
    }
    return false;
}

// The manager's states of the window (its _NET_WM_STATE); maximised only by a manager's maximise.
static void manager_states(Display* display, Window x_window, bool* full_screen, bool* maximised) {
    long items[16];
    const unsigned long count = read_property(display, x_window, atoms.state, XA_ATOM, items, 16);
    *full_screen = false;
    *maximised = false;
    for (unsigned long i = 0; i < count; i++) {
        const Atom atom = static_cast<Atom>(items[i]);
        *full_screen = *full_screen || atom == atoms.full_screen;
        *maximised = *maximised || atom == atoms.maximised_vertically || atom == atoms.maximised_horizontally;
    }
    if (*maximised) *maximised = manager_maximises(display);
}

// The frame's extents (left, right, top, bottom) as the manager names them once it has framed the
// window, moments after mapping; read from the server (SDL's copy follows only its events), all 0
// where nobody frames it; whether the manager named them.
static bool frame_extents(Display* display, Window x_window, long extents[4], int tries) {
    for (int i = 0; i < tries; i++) {
        if (read_property(display, x_window, atoms.frame_extents, XA_CARDINAL, extents, 4) == 4) return true;
        SDL_Delay(3);
    }
    extents[0] = extents[1] = extents[2] = extents[3] = 0;
    return false;
}

// ---- the place ---------------------------------------------------------------------------------
// The owner keeps the place (the frame's corner); the extents it was measured under are X11's. A
// manager changing a state may redecorate and move the window before its _NET_WM_STATE says so
// (the frame's extents 0, then the frame at the corner, then the state: docs/desktops.md,
// "host/sdl/host_sdl_x11.cpp"), so a move seen meanwhile, on a busy machine, looks like the user's:
// a move under other extents than the place's, with the frame stripped, is the manager's.

static struct {
    bool extents_named;  // the manager had named the frame's extents when the place was taken
    long extents[4];
    bool moved_back;        // a move back was asked: the places seen until it is there show how the manager took it
    int moves_left;         // how many times more the move back is asked where the manager undoes it
    bool awaits_drop;       // the move back waits until the manager has dropped its state
    bool answer_pending;    // a move back asked: the manager's answer may still come after its own restore
    bool places_client;     // the manager puts the client's corner where the frame's was asked
    int asked_x, asked_y;   // the frame's corner last asked
} frame;

// Where the frame's corner is now, and the extents it is measured under.
static bool frame_corner(Display* display, Window x_window, int* x, int* y, bool* named, long extents[4]) {
    Window child = 0;
    if (!XTranslateCoordinates(display, x_window, DefaultRootWindow(display), 0, 0, x, y, &child)) return false;
    *named = frame_extents(display, x_window, extents, 1);
    *x -= static_cast<int>(extents[0]);
    *y -= static_cast<int>(extents[2]);
    return true;
}

static void report_place(int x, int y, bool named, const long extents[4]) {
    frame.extents_named = named;
    std::memcpy(frame.extents, extents, sizeof frame.extents);
    mode_placed(x, y);
}

static void move_frame(Display* display, Window x_window, int x, int y) {
    frame.asked_x = x;
    frame.asked_y = y;
    if (frame.places_client) {
        x += static_cast<int>(frame.extents[0]);
        y += static_cast<int>(frame.extents[2]);
    }
    XMoveWindow(display, x_window, x, y);
    XFlush(display);
}

void host_sdl_x11_take_place() {
    Display* display = nullptr;
    Window x_window = 0;
    int x = 0;
    int y = 0;
    bool named = false;
    long extents[4];
    if (x11_window(host.window, &display, &x_window) && frame_corner(display, x_window, &x, &y, &named, extents))
        report_place(x, y, named, extents);
}

void host_sdl_x11_move_to_place() {
    Display* display = nullptr;
    Window x_window = 0;
    if (!window_mode.place_known || !x11_window(host.window, &display, &x_window)) return;
    frame.moved_back = true;
    frame.moves_left = 2;
    frame.answer_pending = true;
    move_frame(display, x_window, window_mode.place_x, window_mode.place_y);
}

// With the states' drop: asked only once the manager has dropped them and restored its own
// geometry, and only if that is not the place. Asked at once, the move reached the manager after
// its restore, which was the place already; a manager that puts the client's corner where the
// frame's is asked (herbstluftwm), not yet known as one, then moved the window off by its extents.
void host_sdl_x11_move_to_place_once_dropped() {
    if (!window_mode.place_known) return;
    frame.moved_back = true;
    frame.moves_left = 2;
    frame.awaits_drop = true;
    frame.asked_x = window_mode.place_x;
    frame.asked_y = window_mode.place_y;
}

// Moved by the user or the manager while at its own size and in no state: its new place. The first
// place after a move back shows whether the manager put the frame or the client where it was asked.
void host_sdl_window_moved() {
    Display* display = nullptr;
    Window x_window = 0;
    if (host.window == nullptr || window_mode.mode != WINDOW_AT_PLACE || !x11_window(host.window, &display, &x_window))
        return;
    bool full_screen = false;
    bool maximised = false;
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    bool named = false;
    long extents[4];
    manager_states(display, x_window, &full_screen, &maximised);
    if (full_screen || maximised || !XGetWindowAttributes(display, x_window, &attributes) ||
        attributes.width != host.width || attributes.height != host.height ||
        !frame_corner(display, x_window, &x, &y, &named, extents))
        return;
    // A frame of the output's size around the window at its own size: the manager's full screen of
    // a fixed-size window in the making, its state not yet set. Not a place.
    SDL_Rect output = {};
    const long framed_width = host.width + extents[0] + extents[1];
    const long framed_height = host.height + extents[2] + extents[3];
    if ((extents[0] != 0 || extents[2] != 0) &&
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(host.window), &output) == 0 && x == output.x &&
        y == output.y && framed_width == output.w && framed_height == output.h)
        return;
    // The states dropped: the move back where the manager has not put the window back itself (a
    // frame still stripped is no place, but the move back is due all the same).
    if (frame.awaits_drop) {
        frame.awaits_drop = false;
        if (x != frame.asked_x || y != frame.asked_y) {
            frame.answer_pending = true;
            move_frame(display, x_window, frame.asked_x, frame.asked_y);
            return;
        }
    }
    // The frame stripped since the place was taken: the manager is changing a state. (Extents
    // named anew, by a manager that names them only after the map, are the frame's own.)
    const bool stripped = !named || (extents[0] == 0 && extents[1] == 0 && extents[2] == 0 && extents[3] == 0);
    if (frame.extents_named && stripped && std::memcmp(extents, frame.extents, sizeof extents) != 0) return;
    const int left = static_cast<int>(extents[0]);
    const int top = static_cast<int>(extents[2]);
    // The frame up and left of where it was asked by its extents: the manager took the corner as
    // the client's. Seen at the next move, or after a move back, also once the manager's own restore
    // had put the window there first (herbstluftwm, floating a tile again: the move came after it).
    const bool off_by_extents = (left != 0 || top != 0) && x == frame.asked_x - left && y == frame.asked_y - top;
    if (!frame.places_client && window_mode.place_known && off_by_extents &&
        (frame.moved_back || frame.answer_pending)) {
        frame.places_client = true;
        frame.answer_pending = false;
        frame.moved_back = true;
        move_frame(display, x_window, frame.asked_x, frame.asked_y);
        return;
    }
    if (frame.moved_back && window_mode.place_known && (x != frame.asked_x || y != frame.asked_y)) {
        // Elsewhere: a manager that restores its own geometry after the host's move back (now and
        // then, leaving full screen) is met with the move once more.
        if (frame.moves_left > 0) {
            frame.moves_left--;
            frame.answer_pending = true;
            move_frame(display, x_window, frame.asked_x, frame.asked_y);
            return;
        }
    }
    if (x != frame.asked_x || y != frame.asked_y) frame.answer_pending = false;  // a new place
    frame.moved_back = false;
    report_place(x, y, named, extents);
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
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    const int frame_width = host.width + static_cast<int>(extents[0] + extents[1]);
    const int frame_height = host.height + static_cast<int>(extents[2] + extents[3]);
    int x = usable.x + (usable.w - frame_width) / 2;
    int y = usable.y + (usable.h - frame_height) / 2;
    if (x < usable.x) x = usable.x;  // larger than the screen: its top left corner stays on it
    if (y < usable.y) y = usable.y;
    frame.moved_back = true;  // how the manager takes the corner asked shows at the next move
    frame.moves_left = 0;
    move_frame(display_x, x_window, x, y);
    report_place(x, y, named, extents);
}

// ---- hints, states, sizes ---------------------------------------------------------------------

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
    XChangeProperty(display, x_window, atoms.motif_hints, atoms.motif_hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

// Asks the window manager to drop its full-screen and maximised states, as the EWMH has a client do.
void host_sdl_x11_drop_states() {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(host.window, &display, &x_window)) return;
    const Atom pairs[2][2] = {{atoms.full_screen, 0}, {atoms.maximised_vertically, atoms.maximised_horizontally}};
    for (const auto& pair : pairs) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = x_window;
        event.xclient.message_type = atoms.state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 0;  // remove
        event.xclient.data.l[1] = static_cast<long>(pair[0]);
        event.xclient.data.l[2] = static_cast<long>(pair[1]);
        event.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    XFlush(display);
}

void host_sdl_x11_ask_own_size() {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(host.window, &display, &x_window)) return;
    XResizeWindow(display, x_window, static_cast<unsigned>(host.width), static_cast<unsigned>(host.height));
    XFlush(display);
}

// The manager's state of the window, after the event that may have changed it.
bool host_sdl_x11_states(bool* full_screen, bool* maximised) {
    Display* display = nullptr;
    Window x_window = 0;
    *full_screen = *maximised = false;
    if (!x11_window(host.window, &display, &x_window)) return false;
    manager_states(display, x_window, full_screen, maximised);
    return true;
}

// X11: the manager changed the window's _NET_WM_STATE, which SDL reports no event for.
void host_sdl_x11_event(const SDL_SysWMmsg* message) {
    Display* display = nullptr;
    Window x_window = 0;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 || host.window == nullptr) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type != PropertyNotify || !x11_window(host.window, &display, &x_window) ||
        event.xproperty.window != x_window || event.xproperty.atom != atoms.state)
        return;
    bool full_screen = false;
    bool maximised = false;
    manager_states(display, x_window, &full_screen, &maximised);
    XWindowAttributes attributes = {};
    const bool own_size = XGetWindowAttributes(display, x_window, &attributes) &&
                          attributes.width == host.width && attributes.height == host.height;
    host_sdl_apply_mode(mode_desktop_state(full_screen, maximised, own_size));
    // A move back waiting for the drop: a manager that drops the state without moving the window
    // sends no move to go on from.
    if (frame.awaits_drop) host_sdl_window_moved();
}

// ---- the host's full screen --------------------------------------------------------------------
// Without a display mode of the window's size, full screen is a borderless window over the whole
// output at the desktop's own mode, the picture fitted into it (host_fit.h), as a monitor would
// show a mode of the window's size: the manager's full-screen state (SDL's desktop full screen), or,
// without a living manager, the host moves and sizes the window over the output itself.

static enum { NOT_FULL, AT_DISPLAY_MODE, AS_MANAGER_STATE, COVERED_BY_HOST } full_screen_way = NOT_FULL;

static bool enter_display_mode(Display* display, Window x_window) {
    const int index = SDL_GetWindowDisplayIndex(host.window);
    for (int i = 0; i < SDL_GetNumDisplayModes(index); i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(index, i, &mode) != 0 || mode.w != host.width || mode.h != host.height) continue;
        // From here a signal waits for the mode to be put back (host_sdl_end_on_deferred_signal).
        host_sdl_note_display_mode(true);
        if (SDL_SetWindowDisplayMode(host.window, &mode) != 0 ||
            SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_SetWindowFullscreen(host.window, 0);
            host_sdl_note_display_mode(false);
            return false;
        }
        // Without a window manager nobody puts it where the changed mode shows: the host does.
        SDL_Rect bounds;
        if (!window_manager_running(display) && SDL_GetDisplayBounds(index, &bounds) == 0)
            move_frame(display, x_window, bounds.x, bounds.y);
        full_screen_way = AT_DISPLAY_MODE;
        return true;
    }
    return false;
}

void host_sdl_x11_enter_full_screen() {
    Display* display = nullptr;
    Window x_window = 0;
    SDL_Rect bounds;
    if (!x11_window(host.window, &display, &x_window)) return;
    if (enter_display_mode(display, x_window)) {
        mode_entered(true, true, false);
        return;
    }
    // No such mode (most monitors, virtual servers): the output covered at its own mode, the
    // picture fitted.
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(host.window), &bounds) != 0) return;
    if (!window_manager_running(display)) {
        XMoveResizeWindow(display, x_window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                          static_cast<unsigned>(bounds.h));
        XFlush(display);
        full_screen_way = COVERED_BY_HOST;
        mode_entered(true, false, false);
        return;
    }
    if (SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    full_screen_way = AS_MANAGER_STATE;
    mode_entered(true, false, true);
}

void host_sdl_x11_leave_full_screen() {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(host.window, &display, &x_window)) return;
    switch (full_screen_way) {
        case NOT_FULL: break;
        case AT_DISPLAY_MODE:
            SDL_SetWindowFullscreen(host.window, 0);
            host_sdl_note_display_mode(false);
            break;
        case AS_MANAGER_STATE:
            // SDL's idea of the windowed size follows the sizes the manager gave the window while
            // SDL had it windowed (a manager's own full screen before the host's switch, a tile), and
            // leaving full screen it makes that size the fixed one again (the size hints) and asks
            // for it: it is told the window's own size first. Only while SDL has it full screen,
            // where it merely notes the size: windowed, SDL asks for it and may take the size a
            // tiling manager refused as the windowed one (docs/desktops.md, "host/sdl/host_sdl_x11.cpp").
            if ((SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
                SDL_SetWindowSize(host.window, host.width, host.height);
            SDL_SetWindowFullscreen(host.window, 0);
            break;
        case COVERED_BY_HOST:
            XResizeWindow(display, x_window, static_cast<unsigned>(host.width), static_cast<unsigned>(host.height));
            XFlush(display);
            break;
    }
    full_screen_way = NOT_FULL;
}

// ---- the map watch -------------------------------------------------------------------------------
// SDL_ShowWindow asks for the map and waits for MapNotify for good; a map request a window manager
// loses while it starts is never answered. The map is asked for here first and watched with a
// deadline, asked for again meanwhile; when it has still not come, SDL's wait is ended by a MapNotify
// of our own and the manager picks the window up when it can. MAP_DEADLINE_S waited for in all.
constexpr double MAP_ASKED_AGAIN_S = 1.0;
constexpr double MAP_DEADLINE_S = 5.0;

void host_sdl_map_window(SDL_Window* window) {
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window, &display, &x_window)) return;
    const Uint64 start = SDL_GetTicks64();
    Uint64 asked = start;
    XMapRaised(display, x_window);
    for (;;) {
        // Mapped: SDL_ShowWindow sees it and waits for nothing; the MapNotify stays queued for SDL.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, x_window, &attributes) && attributes.map_state != IsUnmapped) return;
        const Uint64 now = SDL_GetTicks64();
        if (now - start >= static_cast<Uint64>(MAP_DEADLINE_S * 1000)) break;
        if (now - asked >= static_cast<Uint64>(MAP_ASKED_AGAIN_S * 1000)) {
            XMapRaised(display, x_window);
            asked = now;
        }
        SDL_Delay(5);
    }
    // SDL asks once more and waits for this one, the first MapNotify it reads.
    XEvent notify = {};
    notify.xmap.type = MapNotify;
    notify.xmap.display = display;
    notify.xmap.event = x_window;
    notify.xmap.window = x_window;
    XSendEvent(display, x_window, False, StructureNotifyMask, &notify);
    XFlush(display);
}
