// The window's mode as sequences of what desktops did (as seen on openbox, xfwm4, fluxbox, icewm,
// herbstluftwm, i3, sway, cage): the mode each leaves, what the window system is asked to do after
// the last event, and the place the window comes back to. A 1200 x 700 window on a 1920 x 1080
// output, centred at (360, 190) unless a row moves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_window_mode.h"

namespace {

// Two sorts of event. SWITCH, STATE and SIZED call functions that answer with actions. PLACED,
// ENTERED and KIOSK only report something and answer with none, so a row that ends in one of these
// three expects "" as its actions.
enum Kind { PLACED, SWITCH, ENTERED, STATE, SIZED, KIOSK };

// One aggregate serves all the kinds, and a field's meaning depends on the kind. The helpers below
// fill it by position, so reordering the members would change what they build without a compile
// error wherever the types still fit, as with the three flags.
struct Event {
    Kind kind;
    int width = 0;  // SIZED; PLACED: x, y
    int height = 0;
    bool full_screen = false;  // STATE, SIZED; ENTERED: it went full screen
    bool maximised = false;    // STATE, SIZED; ENTERED: at a display mode
    // True as the default: a STATE then stands by itself. False says that the state came along
    // with a size, and the answer belongs to that size: after placed(360, 190), state(true, false)
    // expects "drop enter", while state(true, false, false) expects no action.
    bool own_size = true;      // STATE; ENTERED: as the manager's state
};

// The position travels in width and height; the test hands them to mode_placed as x and y.
Event placed(int x, int y) { return {PLACED, x, y}; }
Event alt_enter() { return {SWITCH}; }
// The host's report of how a switch went. Asking for "enter" does not change the mode: after
// alt_enter() alone a row still expects WINDOW_AT_PLACE, and WINDOW_FULL_SCREEN comes only once
// this event says true. A refused switch is entered(false, false, false). The display-mode flag
// goes into maximised and the manager-state flag into own_size, and the test passes them on in
// that same order.
Event entered(bool full_screen, bool display_mode, bool by_manager_state) {
    return {ENTERED, 0, 0, full_screen, display_mode, by_manager_state};
}
Event state(bool full_screen, bool maximised, bool own_size = true) {
    return {STATE, 0, 0, full_screen, maximised, own_size};
}
// Leaves own_size at its default, which the test does not read for this kind. The output's size is
// not part of the event: the test supplies 1920 x 1080, so sized(1920, 1080, true) is a window
// that covers the output and sized(956, 1053) a tile on it.
Event sized(int width, int height, bool full_screen = false, bool maximised = false) {
    return {SIZED, width, height, full_screen, maximised};
}
Event kiosk() { return {KIOSK}; }

// What the host's switch does on Xvfb under a manager: the output covered as the manager's state.
const Event COVERED = entered(true, false, true);

// A row is a whole history from a fresh start, not a single step. Its expectations are all checked
// once, after the last event; to pin down an earlier step, add a row that stops there.
struct Row {
    const char* what;
    // Goes to mode_start. The same events can end differently by it: placed(360, 202), then
    // sized(1920, 1080, true) expects "enter" where the switch is allowed and "drop own-size"
    // where it is not.
    bool switch_allowed;  // treeview_gl; treeview_gdi has no maximise box
    std::vector<Event> events;
    WindowMode mode;
    // Compared as exact text with what named() builds, so the words must stand in its order with
    // one space between them; "" means that nothing is asked.
    const char* actions;  // after the last event, in the order they are applied
    // A negative value makes the test require that place_known is false and skip both coordinates,
    // so place_y is then only a filler. A known place left of the output's edge cannot be written
    // in this table.
    int place_x;          // -1: no place known
    int place_y;
    // Separate from the mode: a kiosk stays WINDOW_KIOSK through Alt+Enter, and only this flag
    // turns true, then false again at the second press.
    bool filled;  // the picture scaled up to the whole window
};

// Turns the flags into one string, so that a row can state them briefly and a failure prints them
// in words. With drop_states, leave_full_screen and ask_own_size set it gives "drop leave
// own-size". A flag that has no line here is invisible to every row.
std::string named(const ModeActions& a) {
    std::string text;
    const auto add = [&](bool on, const char* word) {
        // The space goes in before a word, and only when one is already there, so the text has no
        // stray space at either end to upset the exact comparison.
        if (!on) return;
        if (!text.empty()) text += " ";
        text += word;
    };
    // The order of these calls fixes the order of the words in all the rows' action strings.
    add(a.drop_states, "drop");
    add(a.leave_full_screen, "leave");
    add(a.ask_own_size, "own-size");
    add(a.move_to_place, "move");
    add(a.take_place, "take-place");
    add(a.enter_full_screen, "enter");
    return text;
}

// Many rows extend another by an event or two, which checks successive steps of one history. The
// manager's full screen undone by state(false, false) expects "leave own-size move"; with
// sized(1200, 700) added, only "move" is left, since the earlier actions belong to an earlier
// event.
const Row ROWS[] = {
    {"centred after the map", true, {placed(360, 190)}, WINDOW_AT_PLACE, "", 360, 190, false},
    {"moved by the user", true, {placed(360, 190), placed(200, 150)}, WINDOW_AT_PLACE, "", 200, 150, false},
    {"Alt+Enter asks for the place first", true, {placed(360, 190), alt_enter()}, WINDOW_AT_PLACE,
     "take-place enter", 360, 190, false},
    {"Alt+Enter covers the output", true, {placed(360, 190), alt_enter(), COVERED, sized(1920, 1080, true)},
     WINDOW_FULL_SCREEN, "", 360, 190, true},
    {"Alt+Enter twice: back at its place", true,
     {placed(360, 190), alt_enter(), COVERED, sized(1920, 1080, true), state(true, false, false), alt_enter()},
     WINDOW_AT_PLACE, "leave own-size move", 360, 190, false},
    {"Alt+Enter twice: its own size puts it back once more", true,
     {placed(360, 190), alt_enter(), COVERED, sized(1920, 1080, true), alt_enter(), sized(1200, 700)},
     WINDOW_AT_PLACE, "move", 360, 190, false},
    {"Alt+Enter at a display mode of its size", true,
     {placed(360, 190), alt_enter(), entered(true, true, false), alt_enter()}, WINDOW_AT_PLACE, "leave move",
     360, 190, false},
    {"a refused switch changes nothing", true, {placed(360, 190), alt_enter(), entered(false, false, false)},
     WINDOW_AT_PLACE, "", 360, 190, false},
    // xfwm4, herbstluftwm: the manager's full screen comes with its size, the window in the corner.
    {"the manager's full screen is the switch, its state kept", true, {placed(360, 202), sized(1920, 1080, true)},
     WINDOW_IMPOSED, "enter", 360, 202, false},
    {"the manager's full screen: its undo ends it with no further state shown", true,
     {placed(360, 202), sized(1920, 1080, true), COVERED, state(false, false)}, WINDOW_AT_PLACE,
     "leave own-size move", 360, 202, false},
    {"tiled, full screen: the tile's size again ends it", true,
     {placed(360, 190), sized(956, 1053), sized(1920, 1080, true), COVERED, sized(956, 1053)}, WINDOW_IMPOSED,
     "drop leave own-size", 360, 190, false},
    {"the manager's full screen and its undo", true,
     {placed(360, 202), sized(1920, 1080, true), COVERED, state(true, false), state(false, false)},
     WINDOW_AT_PLACE, "leave own-size move", 360, 202, false},
    {"the manager's full screen and its undo, the own size last", true,
     {placed(360, 202), sized(1920, 1080, true), COVERED, state(true, false), state(false, false),
      sized(1200, 700)},
     WINDOW_AT_PLACE, "move", 360, 202, false},
    {"three full screens and undos keep the place", true,
     {placed(356, 180), sized(1920, 1080, true), COVERED, state(true, false), state(false, false),
      sized(1200, 700), placed(356, 180), sized(1920, 1080, true), COVERED, state(true, false),
      state(false, false), sized(1200, 700), placed(356, 180), sized(1920, 1080, true), COVERED,
      state(true, false), state(false, false), sized(1200, 700)},
     WINDOW_AT_PLACE, "move", 356, 180, false},
    {"Alt+Enter: no state before the manager showed its full screen ends it", true,
     {placed(360, 202), alt_enter(), COVERED, state(false, false)}, WINDOW_FULL_SCREEN, "", 360, 202, true},
    {"treeview_gdi: the manager's full screen is asked back", false, {placed(360, 202), sized(1920, 1080, true)},
     WINDOW_IMPOSED, "drop own-size", 360, 202, false},
    {"treeview_gdi: and comes back to its place", false,
     {placed(360, 202), sized(1920, 1080, true), placed(0, 0), sized(1200, 700)}, WINDOW_AT_PLACE, "move",
     360, 202, false},
    // openbox keeps the fixed size and moves the window into the corner.
    {"a full-screen state at its own size is the switch", true, {placed(360, 190), state(true, false)},
     WINDOW_AT_PLACE, "drop enter", 360, 190, false},
    {"treeview_gdi: a full-screen state at its own size is undone in place", false,
     {placed(360, 190), state(true, false)}, WINDOW_AT_PLACE, "drop move", 360, 190, false},
    {"a state that came with a size is the size's", true, {placed(360, 190), state(true, false, false)},
     WINDOW_AT_PLACE, "", 360, 190, false},
    // fluxbox and icewm keep their maximised state beside the full screen.
    {"a maximise at its own size is the switch, its state kept", true, {placed(360, 190), state(false, true)},
     WINDOW_AT_PLACE, "enter", 360, 190, false},
    {"a maximise is the switch", true, {placed(360, 190), sized(1920, 1080, false, true), COVERED},
     WINDOW_FULL_SCREEN, "", 360, 190, true},
    {"the maximise's undo ends it where the manager kept the maximised state", true,
     {placed(360, 190), sized(1920, 1080, false, true), COVERED, state(true, true), state(true, false)},
     WINDOW_AT_PLACE, "drop leave own-size move", 360, 190, false},
    {"the maximise again ends it where the manager dropped the maximised state", true,
     {placed(360, 190), state(false, true), COVERED, state(true, false), state(true, true)}, WINDOW_AT_PLACE,
     "drop leave own-size move", 360, 190, false},
    {"a full screen's own state does not end a maximise's switch", true,
     {placed(360, 190), sized(1920, 1080, false, true), COVERED, state(true, true), state(true, true)},
     WINDOW_FULL_SCREEN, "", 360, 190, true},
    // A manager that died left its check window named; the host covers the output itself.
    {"covered by the host itself: the manager's states do not end it", true,
     {placed(360, 190), alt_enter(), entered(true, false, false), state(false, false)}, WINDOW_FULL_SCREEN, "",
     360, 190, true},
    {"covered by the host itself: Alt+Enter ends it", true,
     {placed(360, 190), alt_enter(), entered(true, false, false), sized(1920, 1080), alt_enter()},
     WINDOW_AT_PLACE, "leave own-size move", 360, 190, false},
    // Tiling: i3, herbstluftwm, xmonad, sway.
    {"tiled: its own size asked back", true, {placed(360, 190), sized(956, 1053)}, WINDOW_IMPOSED,
     "drop own-size", 360, 190, false},
    {"tiled: refused, the place is not where the tile is", true,
     {placed(360, 190), sized(956, 1053), placed(0, 0), sized(956, 1053)}, WINDOW_IMPOSED, "drop own-size", 360,
     190, false},
    {"tiled, then floating: back at its place", true,
     {placed(360, 190), sized(1916, 1060), sized(956, 1053), sized(1200, 700)}, WINDOW_AT_PLACE, "move", 360,
     190, false},
    {"a size forced, then undone: back at its place", false,
     {placed(200, 150), sized(800, 600), placed(0, 0), sized(1200, 700)}, WINDOW_AT_PLACE, "move", 200, 150,
     false},
    {"tiled, full screen, undone: tiled again", true,
     {placed(360, 190), sized(1916, 1060), sized(1920, 1080, true), COVERED, state(true, false),
      state(false, false), sized(1916, 1060)},
     WINDOW_IMPOSED, "drop own-size", 360, 190, false},
    {"tiled, full screen, undone, floating: back at its place", true,
     {placed(360, 190), sized(1916, 1060), sized(1920, 1080, true), COVERED, state(true, false),
      state(false, false), sized(1916, 1060), sized(1200, 700)},
     WINDOW_AT_PLACE, "move", 360, 190, false},
    {"full screen, then tiled over it: the tile's size asked back", true,
     {placed(360, 190), alt_enter(), COVERED, sized(1920, 1080, true), sized(956, 1053)}, WINDOW_IMPOSED,
     "drop leave own-size", 360, 190, false},
    {"Alt+Enter while tiled: full screen, and back to the tile's rules", true,
     {placed(360, 190), sized(956, 1053), alt_enter(), COVERED, alt_enter()}, WINDOW_AT_PLACE,
     "leave own-size move", 360, 190, false},
    {"no maximise box: Alt+Enter does nothing", false, {placed(360, 190), alt_enter()}, WINDOW_AT_PLACE, "", 360,
     190, false},
    // Wayland kiosks (cage, weston's kiosk shell).
    {"a kiosk keeps its size", true, {kiosk(), sized(1920, 1080)}, WINDOW_KIOSK, "", -1, -1, false},
    {"a kiosk's Alt+Enter scales the picture up", true, {kiosk(), sized(1920, 1080), alt_enter()},
     WINDOW_KIOSK, "", -1, -1, true},
    {"a kiosk's Alt+Enter twice: 1:1 again", true, {kiosk(), alt_enter(), alt_enter()}, WINDOW_KIOSK, "", -1,
     -1, false},
    {"a kiosk after a full screen", true, {alt_enter(), entered(true, false, false), kiosk(), state(false, false)},
     WINDOW_KIOSK, "", -1, -1, false},
};

TEST(WindowMode, EachSequenceOfEventsEndsInItsModeAtItsPlace) {
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        // window_mode is shared by all rows, so each must begin here. The kiosk rows, for one,
        // expect no known place although the rows before them had one.
        mode_start(1200, 700, row.switch_allowed);
        ModeActions last = {};
        for (const Event& e : row.events) {
            // Cleared before each event, so that one without an answer does not keep the previous
            // answer. In the refused switch, alt_enter() asks "take-place enter", and the
            // entered() after it must leave "".
            last = {};
            switch (e.kind) {
                case PLACED: mode_placed(e.width, e.height); break;
                case SWITCH: last = mode_switch(); break;
                case ENTERED: mode_entered(e.full_screen, e.maximised, e.own_size); break;
                case STATE: last = mode_desktop_state(e.full_screen, e.maximised, e.own_size); break;
                case SIZED: last = mode_sized(e.width, e.height, e.full_screen, e.maximised, 1920, 1080); break;
                case KIOSK: mode_kiosk(); break;
            }
        }
        // The names are compared instead of the values so that a failure shows which modes differ;
        // this works only while each mode has a name of its own.
        EXPECT_STREQ(mode_name(window_mode.mode), mode_name(row.mode));
        EXPECT_EQ(named(last), row.actions);
        // Checked in both directions: a place that is known where the row says -1 fails as well.
        EXPECT_EQ(window_mode.place_known, row.place_x >= 0);
        if (row.place_x >= 0) {
            EXPECT_EQ(window_mode.place_x, row.place_x);
            EXPECT_EQ(window_mode.place_y, row.place_y);
        }
        EXPECT_EQ(mode_fills_picture(), row.filled);
    }
}

}  // namespace
