// host_window_mode.h - the window's mode, with one owner. The window is in one of four modes: at its
// own size at its place, full screen by the host's switch, at a size the desktop imposes and keeps
// (tiled, a size it will not undo, a full screen it holds), or a kiosk's output for good. The
// window-system code (X11, Wayland) reports what the desktop did and applies what this decides;
// nothing else writes the mode. The picture's place in each mode is host_fit.h's: 1:1 at the own
// size, fitted into an imposed size, scaled up to the whole window in full screen.
// Pure state and rules, no window system: the transitions are a table of event sequences in
// tests/host_window_mode_test.cpp. Limits: one window per process; the state belongs to the thread
// that owns the window (the signal handler reads only the host's atomic copy of `display_mode`).
#pragma once

enum WindowMode : int {
    WINDOW_AT_PLACE,     // its own size, at its place
    WINDOW_FULL_SCREEN,  // the host's switch: a display mode of the window's size, or the output covered
    WINDOW_IMPOSED,      // a size or state the desktop gave, asked back and not (yet) undone
    WINDOW_KIOSK,        // the output's size for good (a Wayland kiosk)
};

// What the window-system code is to do, in this order, after an event.
struct ModeActions {
    bool drop_states;        // ask the desktop to drop its full-screen and maximised states
    bool leave_full_screen;  // undo the host's full screen (a display mode put back, the cover ended)
    bool ask_own_size;       // ask for the window's own size again
    bool move_to_place;      // put the frame's corner back at the place
    bool take_place;         // before entering: report where the frame is now (mode_placed)
    bool enter_full_screen;  // the host's switch; its outcome is reported by mode_entered
};

struct WindowModeState {
    WindowMode mode;
    bool switch_allowed;  // the window has a maximise box (HOST_NO_FULLSCREEN not given)
    int own_width;
    int own_height;
    int width;  // the size the window system last gave it
    int height;
    bool place_known;
    int place_x;  // the frame's corner, as the window system last placed it at its own size
    int place_y;
    bool back_to_place;     // once the window has its own size again it goes back to the place
    bool display_mode;      // full screen at a display mode of the window's size
    bool by_manager_state;  // full screen as the manager's state (X11): its end ends the switch
    bool state_seen;        // the manager has shown that state since the switch
    bool state_held;        // the switch is entering as a full-screen state the manager already holds
    bool picture_filled;    // a kiosk's Alt+Enter: the picture scaled up to the whole output
    // The switch stands for a maximise (the manager's maximised state asked for it): the maximised
    // state changing from what it was once full screen ends it, as the maximise's undo (a manager
    // may keep its maximised state beside the full screen: docs/desktops.md, "A maximise that
    // stands for the switch").
    bool asked_by_maximise;
    int maximised_then;  // -1 until the manager has shown its states in full screen
};

extern WindowModeState window_mode;

void mode_start(int own_width, int own_height, bool switch_allowed);
// The frame's corner seen at the window's own size in no desktop state (centred after the map, or
// moved by the user): the place to come back to. Ignored in any other mode.
void mode_placed(int x, int y);
// Alt+Enter, or a request the maximise box stands for.
ModeActions mode_switch();
// The outcome of enter_full_screen: full screen or not; at a display mode of the window's size; as
// the manager's full-screen state (X11 with a manager, no such mode).
void mode_entered(bool full_screen, bool display_mode, bool by_manager_state);
// The desktop's states changed (X11 _NET_WM_STATE, Wayland's toplevel states): full screen or
// maximised (a maximise the desktop offers, not a tiler's mark of its layout), or neither;
// own_size: the window still has its own size.
ModeActions mode_desktop_state(bool full_screen, bool maximised, bool own_size);
// The window system gave the window this size, the desktop holding it full screen or maximised
// meanwhile or not; output: the output's size.
ModeActions mode_sized(int width, int height, bool full_screen, bool maximised, int output_width,
                       int output_height);
// A Wayland kiosk holds the window at the output's size for good.
void mode_kiosk();

bool mode_full_screen();  // the host's switch is on
// Whether the picture is scaled up to the whole window (full screen) or fitted (1:1 where it fits).
bool mode_fills_picture();
const char* mode_name(WindowMode mode);
