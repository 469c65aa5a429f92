// xsession.cpp - private X servers and real windows for the tests.
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void pause_for(double seconds) {
    timespec wait = {static_cast<time_t>(seconds),
                     static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    nanosleep(&wait, nullptr);
}

// Windows come and go while a test looks at them (a viewer that just ended): a request naming a
// window that is already gone must not end the test program, as Xlib's default handler would.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Runs the server named by args[0] with "-displayfd N" added and waits for the display number it
// writes there.
static bool start_server(XSession* session, std::vector<std::string> args) {
    XSetErrorHandler(ignore_x_error);
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test program that died
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        char fd_text[16];
        std::snprintf(fd_text, sizeof fd_text, "%d", fds[1]);
        args.insert(args.begin() + 1, {"-displayfd", fd_text});
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    size_t got = 0;
    while (got < sizeof number - 1) {
        const ssize_t n = read(fds[0], number + got, 1);
        if (n <= 0 || number[got] == '\n') break;
        got++;
    }
    close(fds[0]);
    number[got] = 0;
    session->server_pid = pid;
    if (got == 0) {
        std::fprintf(stderr, "%s did not start (is it installed?)\n", args[0].c_str());
        return false;
    }
    session->display_name = std::string(":") + number;
    session->display = XOpenDisplay(session->display_name.c_str());
    if (session->display == nullptr) {
        std::fprintf(stderr, "cannot connect to %s on %s\n", args[0].c_str(), session->display_name.c_str());
        return false;
    }
    return true;
}

bool xsession_start(XSession* session, const std::vector<std::string>& extra_args, int depth) {
    std::vector<std::string> args = {"Xvfb",      "-screen", "0",       "1920x1080x" + std::to_string(depth),
                                     "-nolisten", "tcp",     "-noreset"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    if (extra_args.empty()) args.insert(args.end(), {"+extension", "GLX"});
    return start_server(session, args);
}

// The dummy driver's output lists the config's modes (with the window's own, when given: its
// modeline, then the monitor's end and the screen's with or without it); the server takes no input
// devices (XTest still works) and shares the active virtual terminal instead of switching to one.
static const char DUMMY_CONFIG_HEAD[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
)";
static const char DUMMY_WINDOW_MODELINE[] =
    "    Modeline \"1200x700\" 68.0 1200 1264 1384 1568 700 703 713 727 -hsync +vsync\n";
static const char DUMMY_CONFIG_SCREEN[] = R"(EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1920x1080"%s
        Virtual 1920 1080
    EndSubSection
EndSection
)";

// The server itself rather than the `Xorg` on PATH, Debian's wrapper, which lets a normal user
// start it only from a console of their own; the server with the dummy driver needs no privilege.
static const char XORG_SERVER[] = "/usr/lib/xorg/Xorg";

bool xorg_dummy_available(std::string* why) {
    if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0 || access(XORG_SERVER, X_OK) != 0) {
        *why = "Xorg or its dummy driver is not installed (xserver-xorg-core, xserver-xorg-video-dummy)";
        return false;
    }
    return true;
}

bool xsession_start_with_modes(XSession* session, std::string* why, bool window_mode) {
    if (!xorg_dummy_available(why)) return false;
    const std::string folder = scratch_folder("treeview_xorg");
    if (folder.empty()) {
        *why = "no scratch folder";
        return false;
    }
    session->scratch_dir = folder;
    const std::string config = session->scratch_dir + "/dummy.conf";
    const std::string config_dir = session->scratch_dir + "/conf.d";
    mkdir(config_dir.c_str(), 0700);
    char screen[sizeof DUMMY_CONFIG_SCREEN + 16];
    std::snprintf(screen, sizeof screen, DUMMY_CONFIG_SCREEN, window_mode ? " \"1200x700\"" : "");
    std::ofstream(config) << DUMMY_CONFIG_HEAD << (window_mode ? DUMMY_WINDOW_MODELINE : "") << screen;
    if (!start_server(session, {XORG_SERVER, "-config", config, "-configdir", config_dir, "-logfile",
                                session->scratch_dir + "/Xorg.log", "-nolisten", "tcp", "-noreset",
                                "-sharevts", "-novtswitch"})) {
        std::ifstream log(session->scratch_dir + "/Xorg.log");
        std::string line;
        *why = "Xorg did not start:";
        while (std::getline(log, line)) {
            if (line.find("(EE)") != std::string::npos) *why += "\n" + line;
        }
        return false;
    }
    return true;
}

std::string screen_mode(Display* display) {
    std::string mode = "none";
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return mode;
    for (int i = 0; i < resources->ncrtc && mode == "none"; i++) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (crtc != nullptr && crtc->mode != None) {
            mode = std::to_string(crtc->width) + "x" + std::to_string(crtc->height);
        }
        if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return mode;
}

void xsession_stop(XSession* session) {
    if (session->display != nullptr) XCloseDisplay(session->display);
    session->display = nullptr;
    if (session->server_pid > 0) {
        kill(session->server_pid, SIGTERM);
        waitpid(session->server_pid, nullptr, 0);
    }
    session->server_pid = 0;
    if (!session->scratch_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(session->scratch_dir, ignored);
        session->scratch_dir.clear();
    }
}

static XSession process_session = {};

static void stop_process_session() { xsession_stop(&process_session); }

bool xsession_for_this_process() {
    if (std::getenv("DISPLAY") != nullptr) return true;
    if (!xsession_start(&process_session)) return false;
    setenv("DISPLAY", process_session.display_name.c_str(), 1);
    std::atexit(stop_process_session);
    return true;
}

bool child_start(ChildProcess* child, const std::string& program, const std::vector<std::string>& env_changes,
                 const std::vector<std::string>& args) {
    const std::string folder = scratch_folder("treeview_child");
    if (folder.empty()) return false;
    child->stderr_path = folder + "/stderr";
    child->stdout_path = folder + "/stdout";
    const int fd = open(child->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = open(child->stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || out < 0) {
        if (fd >= 0) close(fd);
        if (out >= 0) close(out);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test program that died
        // Started as from a terminal: the ending signals at their defaults, whatever the test
        // runner left ignored (a shell's background job ignores Ctrl+C).
        for (int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const std::string& change : env_changes) {
            const size_t eq = change.find('=');
            if (eq == std::string::npos) {
                unsetenv(change.c_str());
            } else {
                setenv(change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), 1);
            }
        }
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(fd, 2);
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());  // a bare name is looked up on PATH
        _exit(127);
    }
    close(fd);
    close(out);
    child->pid = pid;
    return pid > 0;
}

int child_wait(ChildProcess* child, double timeout_seconds) {
    const double end = monotonic_seconds() + timeout_seconds;
    for (;;) {
        int status = 0;
        if (waitpid(child->pid, &status, WNOHANG) == child->pid) {
            child->pid = 0;
            return status;
        }
        if (monotonic_seconds() > end) return -1;
        pause_for(0.01);
    }
}

void child_kill(ChildProcess* child) {
    if (child->pid > 0) {
        kill(child->pid, SIGKILL);
        waitpid(child->pid, nullptr, 0);
        child->pid = 0;
    }
    if (!child->stderr_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(child->stderr_path).parent_path(), ignored);
    }
}

namespace {
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

std::string child_stderr(const ChildProcess* child) { return file_text(child->stderr_path); }

std::string two_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::string cores;
    int taken = 0;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < 2; cpu--) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cores = std::to_string(cpu) + (cores.empty() ? "" : "," + cores);
        taken++;
    }
    return cores;
}

std::string child_report(const ChildProcess* child) {
    std::string state = "not started";
    if (child->pid > 0) {
        // Looked at without reaping, so that a later child_wait still gets the status.
        siginfo_t info = {};
        if (waitid(P_PID, child->pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            state = "state unknown";
        } else if (info.si_pid == 0) {
            state = "still running";
        } else if (info.si_code == CLD_EXITED) {
            state = "ended with status " + std::to_string(info.si_status);
        } else {
            state = "ended by signal " + std::to_string(info.si_status);
        }
    } else if (!child->stderr_path.empty()) {
        state = "ended";
    }
    const std::string out = file_text(child->stdout_path);
    const std::string err = file_text(child->stderr_path);
    return "the program: " + state + "; its standard output: " + (out.empty() ? "(nothing)" : "\n" + out) +
           "\nits standard error: " + (err.empty() ? "(nothing)" : "\n" + err);
}

long process_rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

int process_fd_count(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(d)) count += entry->d_name[0] != '.';
    closedir(d);
    return count;
}

static long window_pid(Display* display, Window window) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

// Depth first: under a window manager the client window sits inside the manager's frame.
static Window find_in_tree(Display* display, Window top, pid_t pid, bool viewable_only, int depth) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, top, &root_return, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        if (window_pid(display, children[i]) == pid &&
            (!viewable_only || (XGetWindowAttributes(display, children[i], &attributes) &&
                                attributes.map_state == IsViewable))) {
            found = children[i];
        } else if (depth < 3) {
            found = find_in_tree(display, children[i], pid, viewable_only, depth + 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

Window find_window_of(Display* display, pid_t pid, double timeout_seconds, bool viewable_only) {
    const double end = monotonic_seconds() + timeout_seconds;
    for (;;) {
        const Window found = find_in_tree(display, DefaultRootWindow(display), pid, viewable_only, 0);
        if (found != 0 || monotonic_seconds() >= end) return found;
        pause_for(0.05);
    }
}

std::string window_caption(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return text;
}

void window_client_size(Display* display, Window window, int* width, int* height) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    *width = attributes.width;
    *height = attributes.height;
}

void send_key(Display* display, Window window, unsigned long keysym, const std::vector<unsigned long>& held) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    for (unsigned long modifier : held)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    XSync(display, False);
}

void send_motion(Display* display, Window window, int x, int y) {
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
    XSync(display, False);
}

void send_click(Display* display, Window window, int x, int y) {
    send_motion(display, window, x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void send_close_request(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

Pixels grab_window(Display* display, Window window) {
    Pixels pixels = {0, 0, {}};
    int width = 0;
    int height = 0;
    window_client_size(display, window, &width, &height);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.resize(static_cast<size_t>(width) * height);
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    int shifts[3] = {};
    unsigned long tops[3] = {};
    for (int c = 0; c < 3; c++) {
        while (masks[c] != 0 && ((masks[c] >> shifts[c]) & 1) == 0) shifts[c]++;
        tops[c] = masks[c] >> shifts[c];
        pixels.bits[c] = 0;
        while ((tops[c] >> pixels.bits[c]) != 0) pixels.bits[c]++;
    }
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const unsigned long value = XGetPixel(image, x, y);
            uint32_t rgb = 0;
            for (int c = 0; c < 3; c++) {
                const unsigned long level = (value & masks[c]) >> shifts[c];
                const unsigned long wide = tops[c] != 0 ? (level * 255 + tops[c] / 2) / tops[c] : 0;
                rgb |= static_cast<uint32_t>(wide) << (16 - 8 * c);
            }
            pixels.rgb[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    XDestroyImage(image);
    return pixels;
}

uint32_t reduced_to_bits(uint32_t rgb, const int bits[3]) {
    uint32_t out = 0;
    for (int c = 0; c < 3; c++) {
        const uint32_t top = (1u << bits[c]) - 1;
        const uint32_t level = (((rgb >> (16 - 8 * c)) & 0xFF) * top + 127) / 255;
        out |= ((level * 255 + top / 2) / top) << (16 - 8 * c);
    }
    return out;
}

bool program_on_path(const std::string& program) {
    return std::system(("command -v '" + program + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

Window viewable_child_of_size(Display* display, int width, int height) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; i++) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width == width &&
                attributes.height == height) {
                found = children[i];
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

// A window property of 32-bit items (longs to Xlib); type 0: the property's own name as its type.
std::vector<long> long_property(Display* display, Window window, const char* name, Atom type_wanted) {
    const Atom atom = XInternAtom(display, name, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, atom, 0, 64, False, type_wanted != 0 ? type_wanted : atom, &type,
                           &format, &count, &after, &data) == Success &&
        format == 32) {
        items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

// The manager has taken over once it names its check window on the root window.
bool manager_ready(Display* display, double timeout_seconds) {
    const double end = monotonic_seconds() + timeout_seconds;
    const Window root = DefaultRootWindow(display);
    while (long_property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() != 1) {
        if (monotonic_seconds() >= end) return false;
        pause_for(0.01);
    }
    // A manager names its check window before it handles map requests: it manages windows once it
    // has taken a probe window (WM_STATE on it, and shown), asked for again while it starts.
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    bool managed = false;
    for (double asked = 0.0; !managed && monotonic_seconds() < end; pause_for(0.01)) {
        if (monotonic_seconds() >= asked + 1.0) {
            XMapWindow(display, probe);
            XSync(display, False);
            asked = monotonic_seconds();
        }
        XWindowAttributes attributes;
        managed = !long_property(display, probe, "WM_STATE", wm_state).empty() &&
                  XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsViewable;
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}
