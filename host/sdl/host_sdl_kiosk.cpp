// host_sdl_kiosk.cpp - Wayland kiosks: compositors that hold every window maximised (cage) or full
// screen (weston's kiosk shell) over the whole output. The window asks to undo such a state, as on
// any desktop (host_sdl_wm.cpp); a kiosk imposes it again at once, and asking again would go on for
// ever (cage and the window traded maximise and restore about a hundred times a second). Then the
// window takes the output's size and the host fits the picture into it (host_fit.h): treeview_gl
// moves only its viewport, treeview_gdi scales only its copy, instead of the fixed 1200 x 700 window
// left in the output's corner (cage) or stretched over it without its aspect (weston). Alt+Enter
// (treeview_gl) there switches between the picture at 1:1 and scaled up to the whole output.
// A maximise is taken as the maximise box's full-screen request only once the compositor has left
// the window restored for a while after it asked (a kiosk maximises again at once).
// Limits: Wayland only (an Xwayland window is X11's, host_sdl_wm.cpp); once a kiosk, always one.
// A user's maximise on a Wayland desktop gives full screen KEPT_SECONDS late.
// Depends on SDL2.
#include "host_sdl.h"

// A state imposed again within this time after the window asked to undo it is the compositor's
// answer, not a user's new request: kiosks answer within milliseconds, but a compositor starved on a
// loaded machine has taken over a second. A user who asks for the same state again this soon gets
// what a kiosk gets: the output's size with the picture fitted.
constexpr double IMPOSED_AGAIN_SECONDS = 5.0;
// A maximised state still there this long after the window asked to undo it is imposed too (SDL
// reports it again only when it came back in between); one gone this long was a request.
constexpr double KEPT_SECONDS = 1.0;

static struct {
    bool on;                 // the window has taken the output's size
    double asked_undo_at[2]; // per KioskState: when the window last asked to undo it; 0 never
    bool awaiting_answer;    // a maximise taken as a request, unless the compositor imposes it again
} kiosk;

bool host_sdl_in_kiosk() { return kiosk.on; }

static void take_output_size(KioskState state) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(host.window), &bounds) != 0) return;
    kiosk.on = true;
    if (state == KIOSK_FULL_SCREEN) {
        // The output's size as the full-screen window's own (no emulated mode): SDL's surface and
        // drawable follow.
        SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        host.fullscreen = false;
        return;
    }
    if (host.fullscreen) SDL_SetWindowFullscreen(host.window, 0);
    host.fullscreen = false;
    host.display_mode_changed.store(false);
    // The size the kiosk's maximised state gives, taken at its next configure (its answer to one
    // more restore), whole: no title bar, which would take its height from the picture.
    SDL_SetWindowBordered(host.window, SDL_FALSE);
    SDL_SetWindowMinimumSize(host.window, 1, 1);
    SDL_SetWindowMaximumSize(host.window, bounds.w, bounds.h);
    SDL_SetWindowResizable(host.window, SDL_TRUE);
    SDL_RestoreWindow(host.window);
}

bool host_sdl_kiosk_imposed(KioskState state) {
    if (!host_sdl_on_wayland()) return false;
    if (kiosk.on) return true;
    const double now = host_seconds();
    const double asked = kiosk.asked_undo_at[state];
    if (asked != 0 && now - asked < IMPOSED_AGAIN_SECONDS) {
        take_output_size(state);
        return kiosk.on;
    }
    kiosk.asked_undo_at[state] = now;
    return false;
}

void host_sdl_kiosk_await_answer() { kiosk.awaiting_answer = true; }

void host_sdl_kiosk_pass() {
    if (kiosk.on || host.window == nullptr || !host_sdl_on_wayland()) return;
    const double asked = kiosk.asked_undo_at[KIOSK_MAXIMISED];
    if (asked == 0 || host_seconds() - asked <= KEPT_SECONDS) return;
    // SDL reports a state imposed again only when it came back in between: it may merely stay.
    if (SDL_GetWindowFlags(host.window) & SDL_WINDOW_MAXIMIZED) {
        take_output_size(KIOSK_MAXIMISED);
    } else if (kiosk.awaiting_answer) {
        kiosk.awaiting_answer = false;
        host_sdl_manager_let_go();
    }
}

bool host_sdl_kiosk_toggle() {
    if (!kiosk.on) return false;
    host.fullscreen = !host.fullscreen;  // the viewport fills the output while it is set
    return true;
}
