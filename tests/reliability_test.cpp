// Both viewers under the conditions a desktop program meets: the X server going away, a display
// without OpenGL, input floods, and a long run (TREEVIEW_SOAK_SECONDS, one minute by default).
#include "support/viewer_window.h"
#include "support/viewers.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

XSession session;

namespace {

// Under the sanitizers freed memory waits in a quarantine and shadow memory grows, so resident
// memory says nothing there, and everything runs several times slower.
#ifdef TREEVIEW_SANITIZED
constexpr bool MEMORY_IS_MEANINGFUL = false;
constexpr double SLOWDOWN = 4.0;
#else
constexpr bool MEMORY_IS_MEANINGFUL = true;
constexpr double SLOWDOWN = 1.0;
#endif

class Reliability : public ViewerWindow, public ::testing::WithParamInterface<Viewer> {
protected:
    const char* program() const override { return GetParam().path; }
};

// Seconds a frame (gl) or pass (gdi) takes now, from the frame count the caption shows.
double frame_seconds(Display* display, Window window) {
    const std::string caption = window_caption(display, window);
    const size_t at = caption.find("FPS: ");
    const int fps = at == std::string::npos ? 0 : std::atoi(caption.c_str() + at + 5);
    return 1.0 / (fps + 1);
}

// The loss is noticed at once, or at the end of the frame being drawn (treeview_gl's frames take
// seconds on a busy machine). A program that notices only at a periodic pass ends a second or more
// after it, every time; a busy machine delays one that notices at once only now and then: the best
// of three runs counts, against a second beyond two of its frames as its caption counts them.
TEST_P(Reliability, EndsWithinASecondWhenTheDisplayGoesAway) {
    double best = 1e9;
    double limit = 1.0 * SLOWDOWN;
    for (int run = 0; run < 3 && best >= limit; run++) {
        XSession own = {};
        ASSERT_TRUE(xsession_start(&own));
        ASSERT_TRUE(child_start(&child, program(),
                                {"DISPLAY=" + own.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
        const Window shown = find_window_of(own.display, child.pid, 30.0);
        ASSERT_NE(shown, 0u) << child_report(&child);
        // Its loop runs once the caption counts frames.
        for (const double end = monotonic_seconds() + 30.0;
             monotonic_seconds() < end && frame_seconds(own.display, shown) == 1.0; pause_for(0.05)) {
        }
        limit = 1.0 * SLOWDOWN + 2 * frame_seconds(own.display, shown);
        xsession_stop(&own);
        const double gone = monotonic_seconds();
        const int status = child_wait(&child, 20.0);
        ASSERT_NE(status, -1) << "still running after the display went away";
        best = std::min(best, monotonic_seconds() - gone);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(child_stderr(&child),
                  std::string(GetParam().name) + ": the display " + own.display_name + " went away\n");
        child_kill(&child);
    }
    EXPECT_LT(best, limit) << "the best of three runs";
}

// The server ending while the viewer starts: inside SDL's start, while the OpenGL driver starts on
// the display, while the window opens. Every run ends by itself with status 1 and one line saying
// so, within seconds; none hangs, crashes or leaves Xlib's own message. The viewer is pinned to two
// cores, which stretches its start over the moments the server is told to end (30 to 130 ms).
// What a process that should have ended is doing: each thread's name, state and kernel wait,
// and the processes it started (a helper it waits for shows there).
std::string threads_and_children(pid_t pid) {
    auto first_line = [](const std::string& path) {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    };
    std::string text;
    std::error_code error;
    const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(task_dir, error)) {
        const std::string stat = first_line(task.path().string() + "/stat");
        const size_t name_end = stat.rfind(')');
        text += "\n  thread " + task.path().filename().string() + " " +
                first_line(task.path().string() + "/comm") + " state " +
                (name_end == std::string::npos ? "?" : stat.substr(name_end + 2, 1)) + " waiting in " +
                first_line(task.path().string() + "/wchan");
    }
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string stat = first_line(process.path().string() + "/stat");
        const size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos || std::atoi(stat.c_str() + name_end + 4) != pid) continue;
        std::string command = first_line(process.path().string() + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        text += "\n  child " + process.path().filename().string() + ": " + command;
    }
    return text;
}

// A server on a display number of its own, far above those that servers asking for the first
// free number take: once it has ended, a program still on its way there cannot reach another
// test's new server under the same number instead (which would keep it running for good).
bool start_server_on_a_number_of_its_own(XSession* session) {
    std::random_device seed;
    std::uniform_int_distribution<int> number(1000, 30000);
    for (int attempt = 0; attempt < 10; attempt++) {
        std::string display = ":";
        display += std::to_string(number(seed));
        if (xsession_start(session, {display, "+extension", "GLX"})) return true;
    }
    return false;
}

// A display of the test's own in front of a real server, each connection relayed to it, until
// refuse_writes() shuts every client connection for reading on the proxy's side: the client's next
// write into it fails (EPIPE, and SIGPIPE unless ignored), while reads still wait as before, so the
// program certainly meets a write into a closed connection before anything tells it the display
// is gone.
struct DisplayProxy {
    int listener = -1;
    std::string display_name;  // ":N", an abstract socket only
    std::string server_socket;
    std::atomic<bool> refusing{false};
    std::atomic<bool> ending{false};
    std::mutex lock;
    std::vector<std::array<int, 2>> pairs;  // client, server; -1 once that side is done
    std::vector<char> drained;              // per pair: refusing, the client's last bytes relayed
    std::thread relay;
};

bool proxy_start(DisplayProxy* proxy, const std::string& server_display) {
    proxy->server_socket = "/tmp/.X11-unix/X" + server_display.substr(1);
    std::random_device seed;
    std::uniform_int_distribution<int> number(1000, 30000);
    for (int attempt = 0; attempt < 10 && proxy->listener < 0; attempt++) {
        const std::string name = std::to_string(number(seed));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + name;
        std::memcpy(address.sun_path + 1, path.data(), path.size());  // abstract: no file anywhere
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0 &&
            listen(fd, 16) == 0) {
            proxy->listener = fd;
            proxy->display_name = ":" + name;
        } else {
            close(fd);
        }
    }
    if (proxy->listener < 0) return false;
    proxy->relay = std::thread([proxy] {
        char buffer[65536];
        while (!proxy->ending.load()) {
            std::vector<pollfd> fds = {{proxy->listener, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> hold(proxy->lock);
                // Refusing, what the client wrote before still goes through (it may wait for the
                // reply to it, and would then never write again to meet the refusal).
                for (size_t i = 0; i < proxy->pairs.size(); i++) {
                    fds.push_back({proxy->drained[i] ? -1 : proxy->pairs[i][0], POLLIN, 0});
                    fds.push_back({proxy->pairs[i][1], POLLIN, 0});
                }
            }
            if (poll(fds.data(), fds.size(), 50) <= 0) continue;
            std::lock_guard<std::mutex> hold(proxy->lock);
            if (fds[0].revents & POLLIN) {
                const int client = accept4(proxy->listener, nullptr, nullptr, SOCK_CLOEXEC);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, proxy->server_socket.data(), proxy->server_socket.size());
                const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (client >= 0 &&
                    connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    if (proxy->refusing.load()) shutdown(client, SHUT_RD);
                    proxy->pairs.push_back({client, server});
                    proxy->drained.push_back(0);
                } else {
                    if (client >= 0) close(client);
                    close(server);
                }
            }
            for (size_t i = 1; i + 1 < fds.size(); i += 2) {
                auto& pair = proxy->pairs[(i - 1) / 2];
                for (int side = 0; side < 2; side++) {
                    if (fds[i + side].fd < 0 || fds[i + side].revents == 0) continue;
                    const ssize_t got = read(fds[i + side].fd, buffer, sizeof buffer);
                    if (got <= 0 && side == 0 && proxy->refusing.load()) {  // our own shutdown
                        proxy->drained[(i - 1) / 2] = 1;
                        continue;
                    }
                    if (got <= 0 ||
                        send(pair[1 - side], buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got) {
                        // Either side gone: the other is told by its end of file.
                        shutdown(pair[0], SHUT_RDWR);
                        shutdown(pair[1], SHUT_RDWR);
                    }
                }
            }
        }
    });
    return true;
}

void proxy_refuse_writes(DisplayProxy* proxy) {
    proxy->refusing.store(true);
    std::lock_guard<std::mutex> hold(proxy->lock);
    for (const auto& pair : proxy->pairs) shutdown(pair[0], SHUT_RD);
}

void proxy_stop(DisplayProxy* proxy) {
    proxy->ending.store(true);
    if (proxy->relay.joinable()) proxy->relay.join();
    for (const auto& pair : proxy->pairs) {
        close(pair[0]);
        close(pair[1]);
    }
    if (proxy->listener >= 0) close(proxy->listener);
}

// The display connection refusing the program's next write: a write error, not SIGPIPE, so it
// ends as when the display goes away, with status 1 and its one line.
TEST_P(Reliability, AWriteIntoAClosedConnectionIsTheLostDisplay) {
    XSession own = {};
    ASSERT_TRUE(xsession_start(&own));
    DisplayProxy proxy;
    ASSERT_TRUE(proxy_start(&proxy, own.display_name));
    ASSERT_TRUE(child_start(&child, program(),
                            {"DISPLAY=" + proxy.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    const bool shown = find_window_of(own.display, child.pid, 30.0) != 0;
    if (shown) proxy_refuse_writes(&proxy);
    const int status = shown ? child_wait(&child, 30.0 * SLOWDOWN) : -1;
    const std::string text = child_report(&child);
    const std::string err = child_stderr(&child);
    child_kill(&child);
    proxy_stop(&proxy);
    xsession_stop(&own);
    ASSERT_TRUE(shown) << text;
    ASSERT_NE(status, -1) << "still running after its connection refused writes: " << text;
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status)
                                           ? "ended by signal " + std::to_string(WTERMSIG(status))
                                           : "status " + std::to_string(status))
                                   << ": " << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    const std::string lost =
        std::string(GetParam().name) + ": the display " + proxy.display_name + " went away\n";
    EXPECT_TRUE(err.size() >= lost.size() && err.compare(err.size() - lost.size(), lost.size(), lost) == 0)
        << err;
}

TEST_P(Reliability, EndsWithStatusOneWhenTheDisplayGoesAwayWhileItStarts) {
    const std::string name = GetParam().name;
    const std::string cores = two_cores();
    constexpr int RUNS = 24;
    for (int run = 0; run < RUNS; run++) {
        const int delay_ms = 30 + run * 100 / (RUNS - 1);
        SCOPED_TRACE("run " + std::to_string(run) + ", the server told to end " + std::to_string(delay_ms) +
                     " ms after the start");
        XSession own = {};
        ASSERT_TRUE(start_server_on_a_number_of_its_own(&own));
        XCloseDisplay(own.display);  // the test's own connection plays no part
        own.display = nullptr;
        ASSERT_TRUE(child_start(&child, "taskset",
                                {"DISPLAY=" + own.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                {"-c", cores, program()}));
        pause_for(delay_ms * 0.001);
        xsession_stop(&own);
        // A hang is for good; on a full machine a connect to a dying server alone can take seconds.
        const int status = child_wait(&child, 30.0 * SLOWDOWN);
        ASSERT_NE(status, -1) << "still running after the display went away:"
                              << threads_and_children(child.pid) << "\n"
                              << child_report(&child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << child_stderr(&child);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The program's own last word, once; lines before it may be the OpenGL driver's (Mesa 25 says
        // "glx: failed to create drisw screen" on the broken connection), but never Xlib's own.
        const std::string text = child_stderr(&child);
        const size_t last_start = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2) + 1;
        const std::string last = text.substr(last_start);
        const std::string lost = name + ": the display " + own.display_name + " went away\n";
        const std::string cannot_open = name + ": cannot open ";
        EXPECT_TRUE((last == lost || last.rfind(cannot_open, 0) == 0) && !text.empty() &&
                    text.back() == '\n' && text.find(name + ": ") == last_start &&
                    text.find("X connection to") == std::string::npos &&
                    text.find("XIO") == std::string::npos)
            << text;
        child_kill(&child);
    }
}

// Thousands of events in one burst: the program keeps running with flat memory, and the key that
// ends it still does so within the delay the buffer limits imply, not after the whole flood.
TEST_P(Reliability, InputFloodKeepsItRunningAndResponsive) {
    start();
    pause_for(2.5);
    XWindowAttributes where;
    XGetWindowAttributes(session.display, window, &where);
    XSetInputFocus(session.display, window, RevertToParent, CurrentTime);
    const bool gl = std::string(GetParam().name) == "treeview_gl";
    const KeyCode a = XKeysymToKeycode(session.display, XK_a);
    const auto flood = [&] {
        for (int i = 0; i < 3000; i++) {
            XTestFakeMotionEvent(session.display, -1, where.x + 1 + i % 1000, where.y + 1 + (i / 1000) * 100,
                                 CurrentTime);
            if (gl) {  // for treeview_gdi any key press is the end
                XTestFakeKeyEvent(session.display, a, True, CurrentTime);
                XTestFakeKeyEvent(session.display, a, False, CurrentTime);
            }
        }
        XSync(session.display, False);
        pause_for(2.0);
    };
    // treeview_gl keeps freed memory in its heap (the driver's buffers), so the first flood may
    // leave the heap larger; a second one must not grow it again.
    flood();
    EXPECT_EQ(child_wait(&child, 0.1), -1) << "ended during the flood";
    const long rss_before = process_rss_kib(child.pid);
    flood();
    EXPECT_EQ(child_wait(&child, 0.1), -1) << "ended during the second flood";
    const long rss_after = process_rss_kib(child.pid);
    if (MEMORY_IS_MEANINGFUL) {
        EXPECT_LT(rss_after - rss_before, 8 * 1024) << rss_before << " KiB before, " << rss_after << " after";
    }
    std::cout << GetParam().name << ": RSS " << rss_before << " -> " << rss_after << " KiB over the second flood\n";
    // At most 15 waiting keys (gl) or 127 waiting events (gdi) stand before it, one frame or pass
    // each; the fault is the whole flood before it, 3,000 of them. A quarter of the flood tells the
    // two apart with room for a busy machine's frames growing several times slower after the rate
    // was read (a limit of twice the buffers' frames failed under load: 9.7 s against 7.3 s).
    const double limit = 3000 / 4 * frame_seconds(session.display, window) + 2.0 * SLOWDOWN;
    const double sent = monotonic_seconds();
    send_key(session.display, window, gl ? XK_Escape : XK_space);
    const int status = child_wait(&child, limit + 20.0);
    const double took = monotonic_seconds() - sent;
    ASSERT_NE(status, -1) << "still running " << took << " s after the key";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << child_report(&child);
    EXPECT_LT(took, limit);
    std::cout << GetParam().name << ": ended " << took << " s after the key, limit " << limit << " s\n";
}

// The caption is rewritten about once a second: count the window's caption changes.
int caption_changes(Display* display, Window window, double seconds) {
    XSelectInput(display, window, PropertyChangeMask);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    int changes = 0;
    const double end = monotonic_seconds() + seconds;
    while (monotonic_seconds() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            changes += event.type == PropertyNotify && event.xproperty.atom == name;
        }
        usleep(20000);
    }
    XSelectInput(display, window, NoEventMask);
    return changes;
}

// Minor page faults of the whole process so far (field 10 of /proc/PID/stat), or -1.
long process_minor_faults(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(line.substr(name_end + 2));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; i++) {
        if (i == 10) return std::stol(field);
    }
    return -1;
}

// The count of the next caption rewrite that carries one ("... FPS: N ..."), or -1 when none comes
// within `seconds`. Rewrites are property changes: two equal captions in a row are two rewrites.
long next_caption_count(Display* display, Window window, double seconds) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const double end = monotonic_seconds() + seconds;
    while (monotonic_seconds() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != PropertyNotify || event.xproperty.atom != name) continue;
            const std::string caption = window_caption(display, window);
            const size_t at = caption.find("FPS: ");
            if (at == std::string::npos || at + 5 >= caption.size()) continue;
            const char digit = caption[at + 5];
            if (digit < '0' || digit > '9') continue;
            return std::stol(caption.substr(at + 5));
        }
        usleep(2000);
    }
    return -1;
}

// The OpenGL driver takes a fresh vertex buffer several times a frame; with glibc's defaults each
// one is mapped and faulted in page by page (300 to 2,500 faults a frame on llvmpipe) unless the
// viewer keeps the heap. treeview_gdi allocates nothing a frame at all. Counted per caption window,
// from one rewrite to the next (each caption counts its window's frames but the one that rewrites
// it), over five windows; the median window decides, so that the driver's growing into its heap
// once, early in the sway, does not pass for churn.
TEST_P(Reliability, FramesFaultInAlmostNoMemory) {
    if (!MEMORY_IS_MEANINGFUL) GTEST_SKIP() << "the sanitizers' allocator maps and faults memory its own way";
    start();
    XSelectInput(session.display, window, PropertyChangeMask);
    const double within = 30.0 * SLOWDOWN;
    for (int warm_up = 0; warm_up < 3; warm_up++) {
        ASSERT_GE(next_caption_count(session.display, window, within), 0)
            << "no caption within " << within << " s";
    }
    long faults = process_minor_faults(child.pid);
    ASSERT_GE(faults, 0);
    std::vector<double> per_frame;
    std::ostringstream shown;
    for (int i = 0; i < 5; i++) {
        const long count = next_caption_count(session.display, window, within);
        ASSERT_GE(count, 0) << "no caption within " << within << " s";
        const long now = process_minor_faults(child.pid);
        per_frame.push_back(static_cast<double>(now - faults) / static_cast<double>(count + 1));
        shown << " " << now - faults << "/" << count + 1;
        faults = now;
    }
    XSelectInput(session.display, window, NoEventMask);
    std::cout << GetParam().name << ": minor faults/frames per caption window:" << shown.str() << "\n";
    std::sort(per_frame.begin(), per_frame.end());
    EXPECT_LT(per_frame[2], 50.0) << shown.str();
    send_key(session.display, window, std::string(GetParam().name) == "treeview_gl" ? XK_Escape : XK_space);
    expect_exit_status(0);
}

TEST_P(Reliability, LongRunStaysFlat) {
    const char* configured = std::getenv("TREEVIEW_SOAK_SECONDS");
    const double seconds = configured != nullptr ? std::atof(configured) : 60.0;
    const bool gl = std::string(GetParam().name) == "treeview_gl";
    start();
    pause_for(20.0);  // warm-up: the canvas and most of the driver's memory are in place by now
    const long rss_start = process_rss_kib(child.pid);
    const int fds_start = process_fd_count(child.pid);
    pause_for(seconds - 30.0);
    const int changes = caption_changes(session.display, window, 10.0);
    const long rss_end = process_rss_kib(child.pid);
    const int fds_end = process_fd_count(child.pid);
    std::cout << GetParam().name << ": " << seconds << " s, RSS " << rss_start << " -> " << rss_end
              << " KiB, fds " << fds_start << " -> " << fds_end
              << ", caption changes in the last 10 s: " << changes << "\n";
    // Neither viewer allocates anything per frame: treeview_gdi owns all of its memory and must
    // stay flat to the page. treeview_gl's is mostly the OpenGL driver's, whose per-frame buffers
    // come and go: on llvmpipe (line smoothing left off by the driver table) it stays within about
    // 3 MB of 151 MB for ten minutes, so 8 MB of growth is a leak, of ours or of the driver's state.
    if (MEMORY_IS_MEANINGFUL) {
        EXPECT_LT(rss_end - rss_start, gl ? 8 * 1024 : 1024);
    }
    EXPECT_EQ(fds_end, fds_start);
    EXPECT_GE(changes, 3);
    send_key(session.display, window, gl ? XK_Escape : XK_space);
    expect_exit_status(0);
}

INSTANTIATE_TEST_SUITE_P(Viewers, Reliability, ::testing::ValuesIn(VIEWERS),
                         [](const ::testing::TestParamInfo<Viewer>& info) {
                             return std::string(info.param.name);
                         });

TEST(NoOpenGL, DisplayWithoutGlxIsOneLineAndStatusOne) {
    XSession plain = {};
    ASSERT_TRUE(xsession_start(&plain, {"-extension", "GLX"}));
    const std::string text = expect_window_failure(
        TREEVIEW_GL_PATH, {"DISPLAY=" + plain.display_name, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(text.rfind("treeview_gl: cannot open an OpenGL window: ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    xsession_stop(&plain);
}

}  // namespace

int main(int argc, char** argv) { return xsession_test_main(argc, argv); }
