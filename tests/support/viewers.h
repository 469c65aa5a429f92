// viewers.h - the two viewers as the real-window tests know them: what each draws first, the key
// that ends it, and how a test starts one on a Wayland compositor and says how it ended. Needs
// TREEVIEW_GL_PATH and TREEVIEW_GDI_PATH defined (window_test() in tests/CMakeLists.txt does).
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "xsession.h"

struct Viewer {
    const char* name;
    const char* path;
    const char* key;        // what ends it, an X keysym name
    uint32_t trunk;         // the base square's colour, 0xRRGGBB: on the screen once it draws
    uint32_t background;    // the picture's own background
    int trunk_width;        // in canvas pixels
    bool full_screen_switch;  // Alt+Enter switches it to full screen (treeview_gdi has none)
};

inline const Viewer GL_VIEWER = {"treeview_gl", TREEVIEW_GL_PATH, "Escape", 0x900000, 0x606060, 120, true};
inline const Viewer GDI_VIEWER = {"treeview_gdi", TREEVIEW_GDI_PATH, "a", 0xDC2D00, 0xFFFFFF, 100, false};
inline const Viewer VIEWERS[] = {GL_VIEWER, GDI_VIEWER};

// Test lists and failure messages name the viewer, not the record's bytes.
inline void PrintTo(const Viewer& viewer, std::ostream* out) { *out << viewer.name; }

// Starts the viewer natively on the compositor of `socket` in `runtime` (no DISPLAY, no session
// bus), through the command `before` when given (taskset, setpriv), with more_env added.
inline bool viewer_start_on_wayland(ChildProcess* child, const Viewer& viewer, const std::string& runtime,
                                    const std::string& socket, const std::vector<std::string>& before = {},
                                    const std::vector<std::string>& more_env = {}) {
    std::vector<std::string> args = before;
    args.push_back(viewer.path);
    const std::string program = args.front();
    args.erase(args.begin());
    std::vector<std::string> env = {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + socket,
                                    "SDL_VIDEODRIVER=wayland", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    env.insert(env.end(), more_env.begin(), more_env.end());
    return child_start(child, program, env, args);
}

// How a process ended, from its waitpid status (-1: it had not), for a failure message.
inline std::string ending_of(int status) {
    if (status == -1) return "still running";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}
