// wayland_session.h - Wayland compositors for the tests: weston on its X11 backend inside a private
// Xvfb (so that it has a seat), and the sockets a compositor makes in its runtime folder. Runtime
// folders come from runtime_folder() (scratch.h).
#pragma once

#include <string>
#include <vector>

#include "xsession.h"

// The first file in dir whose name starts with prefix, lock files aside ("wayland-": the socket
// sway or cage picked); empty while there is none.
std::string file_starting(const std::string& dir, const std::string& prefix);

struct WestonOutput {
    int width = 1600;  // of the output, in its own pixels
    int height = 900;
    int scale = 1;      // --scale: its window on the X server is scale times as large
    bool kiosk = false;  // the kiosk shell instead of the desktop shell
};

// Starts weston (pixman, --debug for weston-screenshooter) on x, its socket `socket` in runtime,
// and waits (up to 30 s) for the socket and for its output window on x, which it returns; 0 with
// the reason in *why. The desktop shell runs without its panel: under Xvfb, XTest's pointer lands
// on the panel's terminal launcher now and then, which takes the click and then the keyboard.
// The X focus is on the output window from then on (send_key's request to it changes nothing).
Window weston_start(ChildProcess* weston, const XSession& x, const std::string& runtime, const std::string& socket,
                    const WestonOutput& output, std::string* why);

// Whether a client's protocol trace (WAYLAND_DEBUG=1 on its standard error) ends with its keyboard
// focused: its last wl_keyboard enter or leave is an enter.
bool keyboard_entered(const std::string& trace);

// The lines of a client's protocol trace that tell its window's state and size (the toplevel's
// configures and state requests, the surface's geometry and viewport), for a failure's message.
std::string window_state_lines(const std::string& trace);

// Waits up to `seconds` until the compositor has given a client started with WAYLAND_DEBUG=1 the
// keyboard, as its trace shows; false if it had not, or the client ended (not reaped then).
bool wait_for_keyboard(ChildProcess* client, double seconds);
