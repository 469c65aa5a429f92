// host_window_mode.cpp - the rules of the window's mode (host_window_mode.h). Each event changes
// the one state and says what the window system is to do; nothing here waits or asks anything.
#include "host_window_mode.h"

WindowModeState window_mode = {};

void mode_start(int own_width, int own_height, bool switch_allowed) {
    window_mode = {};
    window_mode.mode = WINDOW_AT_PLACE;
    window_mode.switch_allowed = switch_allowed;
    window_mode.own_width = window_mode.width = own_width;
    window_mode.own_height = window_mode.height = own_height;
}

static bool at_own_size() {
    return window_mode.width == window_mode.own_width && window_mode.height == window_mode.own_height;
}

void mode_placed(int x, int y) {
    // A place seen while a forced size is being undone is the desktop's, not the user's.
    if (window_mode.mode != WINDOW_AT_PLACE || window_mode.back_to_place) return;
    window_mode.place_known = true;
    window_mode.place_x = x;
    window_mode.place_y = y;
}

// Out of the host's full screen: back at the place, now, and again once the window has its own size
// (a manager that restores its own geometry last would otherwise have the last word).
static ModeActions leave() {
    ModeActions actions = {};
    actions.leave_full_screen = true;
    actions.ask_own_size = !window_mode.display_mode;
    actions.move_to_place = window_mode.place_known;
    window_mode.mode = WINDOW_AT_PLACE;
    window_mode.display_mode = false;
    window_mode.by_manager_state = false;
    window_mode.state_seen = false;
    window_mode.back_to_place = window_mode.place_known && !at_own_size();
    // A maximised state the manager keeps beside the full screen goes with it.
    actions.drop_states = window_mode.asked_by_maximise;
    window_mode.asked_by_maximise = false;
    return actions;
}

ModeActions mode_switch() {
    ModeActions actions = {};
    if (window_mode.mode == WINDOW_KIOSK) {
        window_mode.picture_filled = !window_mode.picture_filled;
        return actions;
    }
    if (!window_mode.switch_allowed) return actions;
    if (window_mode.mode == WINDOW_FULL_SCREEN) return leave();
    actions.take_place = window_mode.mode == WINDOW_AT_PLACE && !window_mode.back_to_place;
    actions.enter_full_screen = true;
    window_mode.asked_by_maximise = false;
    window_mode.state_held = false;
    return actions;
}

void mode_entered(bool full_screen, bool display_mode, bool by_manager_state) {
    if (!full_screen || window_mode.mode == WINDOW_KIOSK) return;
    window_mode.mode = WINDOW_FULL_SCREEN;
    window_mode.display_mode = display_mode;
    window_mode.by_manager_state = by_manager_state;
    window_mode.state_seen = by_manager_state && window_mode.state_held;
    window_mode.state_held = false;
    window_mode.maximised_then = -1;
    window_mode.back_to_place = false;  // leaving puts it back
}

// A desktop state asking for full screen: the switch where the window has a maximise box.
// A maximise asking for it keeps its state: the manager holds both, and the maximise's undo, which
// changes nothing where the manager had dropped that state, is seen.
static void ask_switch(ModeActions* actions, bool full_screen, bool maximised) {
    actions->enter_full_screen = window_mode.switch_allowed;
    window_mode.state_held = false;
    if (!actions->enter_full_screen) return;
    window_mode.asked_by_maximise = maximised && !full_screen;
    if (window_mode.asked_by_maximise) actions->drop_states = false;
}

ModeActions mode_desktop_state(bool full_screen, bool maximised, bool own_size) {
    ModeActions actions = {};
    switch (window_mode.mode) {
        case WINDOW_KIOSK: return actions;
        case WINDOW_FULL_SCREEN:
            // The manager's own key or menu ending the state it holds the switch by ends the switch.
            if (!window_mode.by_manager_state) return actions;
            if (!full_screen) return window_mode.state_seen ? leave() : actions;
            window_mode.state_seen = true;
            if (!window_mode.asked_by_maximise) return actions;
            if (window_mode.maximised_then < 0) {
                window_mode.maximised_then = maximised;
            } else if (window_mode.maximised_then != static_cast<int>(maximised)) {
                return leave();
            }
            return actions;
        case WINDOW_AT_PLACE:
        case WINDOW_IMPOSED:
            // A state that came with a new size is the size's to handle (mode_sized).
            if (!(full_screen || maximised) || !own_size) return actions;
            actions.drop_states = true;
            ask_switch(&actions, full_screen, maximised);  // the corner it is in now is the manager's
            actions.move_to_place = !actions.enter_full_screen && window_mode.place_known;
            return actions;
    }
    return actions;
}

ModeActions mode_sized(int width, int height, bool full_screen, bool maximised, int output_width,
                       int output_height) {
    ModeActions actions = {};
    window_mode.width = width;
    window_mode.height = height;
    if (window_mode.mode == WINDOW_KIOSK) return actions;  // a kiosk's size is the window's
    if (at_own_size()) {
        if (window_mode.mode == WINDOW_FULL_SCREEN) return actions;  // a display mode of its size
        actions.move_to_place = window_mode.back_to_place && window_mode.place_known;
        window_mode.back_to_place = false;
        window_mode.mode = WINDOW_AT_PLACE;
        return actions;
    }
    if (window_mode.mode == WINDOW_FULL_SCREEN) {
        // Covering the output that is the switch's own size; another one forced on it ends it first.
        if (window_mode.display_mode || (width == output_width && height == output_height)) return actions;
        actions = leave();
        actions.move_to_place = false;  // the size's undo below puts it back
    }
    // Asked back; where the desktop refuses, the picture is fitted into what it gives.
    if (!window_mode.back_to_place) window_mode.back_to_place = window_mode.place_known;
    if (full_screen && width == output_width && height == output_height && window_mode.switch_allowed) {
        // The manager's full screen, whole: the switch as it stands, its state seen. Dropped to be
        // asked again, it would pass through the size before it (a tile), read as another size forced.
        window_mode.mode = WINDOW_IMPOSED;  // until it has entered
        actions.enter_full_screen = true;
        window_mode.asked_by_maximise = false;
        window_mode.state_held = true;
        return actions;
    }
    window_mode.mode = WINDOW_IMPOSED;
    actions.drop_states = true;
    actions.ask_own_size = true;
    if (full_screen || maximised) ask_switch(&actions, full_screen, maximised);
    return actions;
}

void mode_kiosk() {
    window_mode.mode = WINDOW_KIOSK;
    window_mode.display_mode = false;
    window_mode.by_manager_state = false;
    window_mode.picture_filled = false;
    window_mode.back_to_place = false;
}

bool mode_full_screen() { return window_mode.mode == WINDOW_FULL_SCREEN; }

bool mode_fills_picture() {
    return window_mode.mode == WINDOW_FULL_SCREEN ||
           (window_mode.mode == WINDOW_KIOSK && window_mode.picture_filled);
}

const char* mode_name(WindowMode mode) {
    switch (mode) {
        case WINDOW_AT_PLACE: return "at its place";
        case WINDOW_FULL_SCREEN: return "full screen";
        case WINDOW_IMPOSED: return "imposed";
        case WINDOW_KIOSK: return "kiosk";
    }
    return "?";
}
