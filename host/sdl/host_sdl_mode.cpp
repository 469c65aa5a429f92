// host_sdl_mode.cpp - the window's mode under SDL, common to X11 and Wayland: Alt+Enter and SDL's
// window events reported to the mode's owner (host_window_mode.h), its decisions handed to the
// window system's own file (host_sdl_x11.cpp, host_sdl_wayland.cpp), and the one copy of "the
// display mode is changed" that the signal handler reads.
// Limits: the window thread's own (the viewer's thread in OpenGL mode, the window thread in GDI mode).
// Depends on SDL2.
#include "host_sdl.h"
#include "host_window_mode.h"

void host_sdl_note_display_mode(bool changed) { host.display_mode_changed.store(changed); }

void host_sdl_start_mode() { mode_start(host.width, host.height, !(host.flags & HOST_NO_FULLSCREEN)); }

void host_sdl_apply_mode(const ModeActions& actions) {
    if (host.window == nullptr) return;
    const bool wayland = host_sdl_on_wayland();
    if (actions.drop_states) {
        if (!wayland) host_sdl_x11_drop_states();
        SDL_RestoreWindow(host.window);
    }
    if (actions.leave_full_screen) {
        if (wayland) {
            host_sdl_wayland_leave_full_screen();
        } else {
            host_sdl_x11_leave_full_screen();
        }
    }
    // On Wayland the compositor knows the fixed size (the window's limits) and what it configures is
    // the window's size: SDL would take another size asked as had at once, and the compositor crop
    // it. It places the window itself too.
    if (actions.ask_own_size && !wayland) host_sdl_x11_ask_own_size();
    if (actions.move_to_place && !wayland) {
        if (actions.drop_states) {
            host_sdl_x11_move_to_place_once_dropped();
        } else {
            host_sdl_x11_move_to_place();
        }
    }
    if (actions.take_place && !wayland) host_sdl_x11_take_place();
    if (actions.enter_full_screen && !mode_full_screen()) {
        if (wayland) {
            host_sdl_wayland_enter_full_screen();
        } else {
            host_sdl_x11_enter_full_screen();
        }
    }
}

void host_sdl_switch_full_screen() {
    if (host.window != nullptr) host_sdl_apply_mode(mode_switch());
}

// At the end: a full screen is left, the display mode put back.
void host_sdl_end_full_screen() {
    if (host.window != nullptr && mode_full_screen()) SDL_SetWindowFullscreen(host.window, 0);
    host_sdl_start_mode();
    host_sdl_note_display_mode(false);
}

void host_sdl_mode_window_event(const SDL_WindowEvent& event) {
    if (host.window == nullptr) return;
    const bool wayland = host_sdl_on_wayland();
    if (wayland) {
        host_sdl_wayland_follow_full_screen();
    } else if (mode_full_screen() && window_mode.by_manager_state) {
        // The manager may end the full-screen state it holds the switch by with its own key.
        bool full_screen = false;
        bool maximised = false;
        if (host_sdl_x11_states(&full_screen, &maximised))
            host_sdl_apply_mode(mode_desktop_state(full_screen, maximised, false));
    }
    switch (event.event) {
        case SDL_WINDOWEVENT_MAXIMIZED: {
            // The maximise box means full screen; the window's size stays its own. On X11 SDL reports
            // a tiler's mark of its layout as a maximise too: the manager's states say which it is.
            bool full_screen = false;
            bool maximised = false;
            if (wayland) {
                host_sdl_wayland_maximised();
            } else if (!mode_full_screen() && host_sdl_x11_states(&full_screen, &maximised) && maximised) {
                host_sdl_apply_mode(mode_desktop_state(false, true, true));
            }
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            SDL_Rect bounds = {0, 0, 0, 0};
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(host.window), &bounds);
            const Uint32 flags = SDL_GetWindowFlags(host.window);
            bool full_screen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
            bool maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
            if (!wayland) host_sdl_x11_states(&full_screen, &maximised);
            host_sdl_apply_mode(
                mode_sized(event.data1, event.data2, full_screen, maximised, bounds.w, bounds.h));
            // Where it is now, at its own size again: SDL reports no move to a place it last knew.
            if (!wayland) host_sdl_window_moved();
            break;
        }
        case SDL_WINDOWEVENT_MOVED:
            if (!wayland) host_sdl_window_moved();
            break;
        default: break;
    }
}
