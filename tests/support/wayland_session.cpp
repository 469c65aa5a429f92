// wayland_session.cpp - weston for the tests, and the sockets in a compositor's runtime folder.
#include "wayland_session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <string_view>

std::string file_starting(const std::string& dir, const std::string& prefix) {
    std::string found;
    DIR* d = opendir(dir.c_str());
    while (dirent* entry = d != nullptr && found.empty() ? readdir(d) : nullptr) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos) found = name;
    }
    if (d != nullptr) closedir(d);
    return found;
}

bool keyboard_entered(const std::string& trace) {
    bool entered = false;
    size_t line = 0;
    while (line < trace.size()) {
        size_t end = trace.find('\n', line);
        if (end == std::string::npos) end = trace.size();
        const std::string_view text(trace.data() + line, end - line);
        // An event to the client reads "[time] wl_keyboard@N.enter(...)", or, from newer libwayland,
        // "[time] {Default Queue} wl_keyboard#N.enter(...)"; requests have " -> ", events to a
        // destroyed object "discarded ".
        size_t at = text.find("wl_keyboard@");
        if (at == std::string_view::npos) at = text.find("wl_keyboard#");
        if (at != std::string_view::npos && text.find(" -> ") == std::string_view::npos &&
            text.find("discarded ") == std::string_view::npos) {
            const size_t dot = text.find('.', at);
            if (dot != std::string_view::npos && text.compare(dot, 7, ".enter(") == 0) entered = true;
            if (dot != std::string_view::npos && text.compare(dot, 7, ".leave(") == 0) entered = false;
        }
        line = end + 1;
    }
    return entered;
}

std::string window_state_lines(const std::string& trace) {
    static const char* const names[] = {"xdg_toplevel", "xdg_surface", "wp_viewport", "libdecor", "zxdg_toplevel_decoration"};
    std::string kept;
    size_t line = 0;
    while (line < trace.size()) {
        size_t end = trace.find('\n', line);
        if (end == std::string::npos) end = trace.size();
        const std::string_view text(trace.data() + line, end - line);
        for (const char* name : names) {
            if (text.find(name) != std::string_view::npos && text.find(".set_title(") == std::string_view::npos) {
                kept.append(text).push_back('\n');
                break;
            }
        }
        line = end + 1;
    }
    return kept;
}

bool wait_for_keyboard(ChildProcess* client, double seconds) {
    for (const double end = monotonic_seconds() + seconds; monotonic_seconds() < end; pause_for(0.1)) {
        if (keyboard_entered(child_stderr(client))) return true;
        siginfo_t info = {};  // looked at without reaping: the caller's child_wait gets the status
        if (waitid(P_PID, client->pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) return false;
    }
    return keyboard_entered(child_stderr(client));
}

Window weston_start(ChildProcess* weston, const XSession& x, const std::string& runtime, const std::string& socket,
                    const WestonOutput& output, std::string* why) {
    std::vector<std::string> args = {"--backend=x11-backend.so", "--socket=" + socket,
                                     "--width=" + std::to_string(output.width),
                                     "--height=" + std::to_string(output.height), "--use-pixman", "--debug"};
    if (output.kiosk) {
        args.push_back("--shell=kiosk-shell.so");
    } else {
        const std::string config = runtime + "/weston.ini";
        std::ofstream(config) << "[shell]\npanel-position=none\n";
        args.push_back("--config=" + config);
    }
    if (output.scale != 1) args.push_back("--scale=" + std::to_string(output.scale));
    if (!child_start(weston, "weston", {"DISPLAY=" + x.display_name, "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY"},
                     args)) {
        *why = "weston could not be started";
        return 0;
    }
    const std::string path = runtime + "/" + socket;
    for (const double end = monotonic_seconds() + 30.0; monotonic_seconds() < end; pause_for(0.1)) {
        if (child_wait(weston, 0.0) != -1) break;
        struct stat info;
        const Window window =
            viewable_child_of_size(x.display, output.width * output.scale, output.height * output.scale);
        if (stat(path.c_str(), &info) == 0 && window != 0) {
            // The X focus goes to weston's window now, before any client has the keyboard, and
            // stays there: send_key's own focus request is then no change. Focus moving from the
            // pointer's window to it later meant a FocusOut, on which weston takes the keyboard
            // from its client, and a FocusIn that weston now and then did not act on under load:
            // the keyboard never came back.
            XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
            XSync(x.display, False);
            return window;
        }
    }
    *why = "weston did not start: " + child_report(weston);
    return 0;
}
