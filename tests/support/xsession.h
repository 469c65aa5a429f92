// xsession.h - real X sessions for tests and benchmarks: a private Xvfb, programs started on it,
// their windows found, real input sent through XTest and pixels read back from the server.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h"  // temporary_folder()

struct XSession {
    pid_t server_pid;
    std::string display_name;  // ":N"
    Display* display;
    std::string scratch_dir;  // the server's own files, removed when it stops
};

// Starts Xvfb on a free display (1920 x 1080 at the depth, with GLX unless extra_args say
// otherwise); false with a message on stderr on failure.
bool xsession_start(XSession* session, const std::vector<std::string>& extra_args = {}, int depth = 24);
// Xorg with its dummy video driver instead: a 1920 x 1080 output whose modes include 1200 x 700, so
// a program can switch the display mode (Xvfb offers only its own), or, without window_mode, only
// the driver's standard modes (none of them 1200 x 700). Needs Xorg's dummy driver (not root); false
// with the reason in *why otherwise.
bool xsession_start_with_modes(XSession* session, std::string* why, bool window_mode = true);
// Whether this process can start Xorg with the dummy driver (both installed); the reason if not.
bool xorg_dummy_available(std::string* why);
// The size the first active CRTC shows ("1920x1080"): the display mode; "none" without one.
std::string screen_mode(Display* display);
void xsession_stop(XSession* session);
// Where DISPLAY is unset: starts a private server, points DISPLAY at it and stops it at exit (after
// anything the program closes on its way out). False with a message when it cannot start.
bool xsession_for_this_process();

struct ChildProcess {
    pid_t pid;
    std::string stderr_path;  // the child's standard error is written here
    std::string stdout_path;  // and its standard output here
};

// Runs program with the environment changed as given ("NAME=value" sets, "NAME" alone unsets).
bool child_start(ChildProcess* child, const std::string& program, const std::vector<std::string>& env_changes,
                 const std::vector<std::string>& args = {});
// Exit status as from waitpid, or -1 when the child is still running after timeout_seconds.
int child_wait(ChildProcess* child, double timeout_seconds);
void child_kill(ChildProcess* child);
std::string child_stderr(const ChildProcess* child);
// For a failure message: whether the child still runs (or how it ended) and all it wrote to its
// standard output and standard error so far.
std::string child_report(const ChildProcess* child);
// Resident memory in KiB and open file descriptors of a running process.
long process_rss_kib(pid_t pid);
int process_fd_count(pid_t pid);
// The last two cores this process may run on, as taskset's list ("13,14"): a program pinned there
// starts slowly enough for its start to span a moment the test picks.
std::string two_cores();

// The top-level window whose _NET_WM_PID is pid, waiting up to timeout_seconds (looked for at
// least once); 0 when none. Only a viewable one unless viewable_only is false.
Window find_window_of(Display* display, pid_t pid, double timeout_seconds, bool viewable_only = true);
std::string window_caption(Display* display, Window window);  // _NET_WM_NAME, UTF-8
void window_client_size(Display* display, Window window, int* width, int* height);
// Presses and releases the key named by keysym, with the modifier keysyms held.
void send_key(Display* display, Window window, unsigned long keysym,
              const std::vector<unsigned long>& held = {});
// The pointer moved to (x, y) of the window.
void send_motion(Display* display, Window window, int x, int y);
// A left click at (x, y) of the window, the pointer moved there first.
void send_click(Display* display, Window window, int x, int y);
// The WM_PROTOCOLS / WM_DELETE_WINDOW message a window manager sends for the close box.
void send_close_request(Display* display, Window window);

struct Pixels {
    int width;
    int height;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, row by row
    int bits[3] = {8, 8, 8};    // of red, green, blue in the window's visual
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
// How many of its pixels are exactly this colour.
inline int colour_count(const Pixels& pixels, uint32_t colour) {
    int count = 0;
    for (uint32_t pixel : pixels.rgb) count += pixel == colour;
    return count;
}
// The window's pixels as 0x00RRGGBB; a channel of fewer than 8 bits is widened to the nearest 8-bit
// value (31 of 31 is 255).
Pixels grab_window(Display* display, Window window);
// An 0x00RRGGBB colour as a window with these channel bits shows it: each channel at its nearest
// level, widened as grab_window widens.
uint32_t reduced_to_bits(uint32_t rgb, const int bits[3]);

double monotonic_seconds();
void pause_for(double seconds);

bool program_on_path(const std::string& program);
// What a shell command writes to its standard output (its standard error is left alone).
std::string command_output(const std::string& command);
// text as one word of a shell command, quoted (text holds no single quote: our own paths and names).
inline std::string shell_word(const std::string& text) { return "'" + text + "'"; }
// A viewable child of the root window of exactly this size (a nested compositor's output window), or 0.
Window viewable_child_of_size(Display* display, int width, int height);
// A window property of 32-bit items (longs to Xlib); type 0: the property's own name as its type.
std::vector<long> long_property(Display* display, Window window, const char* name, Atom type_wanted);
// The window manager has taken over: it names its check window on the root window and manages a
// probe window.
bool manager_ready(Display* display, double timeout_seconds);
