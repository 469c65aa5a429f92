// wayland_session.cpp - weston for the tests, and the sockets in a compositor's runtime folder.
#include "wayland_session.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>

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
        if (stat(path.c_str(), &info) == 0 && window != 0) return window;
    }
    *why = "weston did not start: " + child_report(weston);
    return 0;
}
