// host_sdl_x11_lost.cpp - the X display going away, and the X errors that are no fault of the
// program. Xlib's handlers are the host's from before SDL's video starts: a connection that breaks
// inside SDL's start would otherwise end the process by exit() on whichever thread noticed, under
// another thread's feet. A lost display ends the process with its one line
// (host_sdl_say_display_lost); every other error goes to the handler there was before.
// Limits: SDL keeps its connections to itself, so a broken one is found among the process's
// descriptors (a local socket in .X11-unix, or TCP ports 6000 to 6063).
// Depends on Xlib and the POSIX socket calls.
#include <X11/Xlib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>

#include "host_sdl.h"

static int display_lost(Display*) { host_sdl_say_display_lost(); }

// SDL wakes a thread waiting for events by sending an event to its window over a second
// connection, also for events it queues itself while that thread waits. When the window is
// destroyed just then (at shutdown), the server can read the wake-up after the destruction and
// answer BadWindow, which Xlib's default handler makes fatal as SDL closes its connections.
// That one error is harmless, as is the focus SDL gives a window it takes as shown where no EWMH
// manager runs when the map has not come (host_sdl_map_window): the window is not viewable yet.
static XErrorHandler earlier_error_handler = nullptr;
static int ignore_wake_up_to_destroyed_window(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == 25 /* X_SendEvent */) return 0;
    if (error->error_code == BadMatch && error->request_code == 42 /* X_SetInputFocus */) return 0;
    return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

// Before SDL's video starts, so that SDL, which puts back at its end the handlers it found, keeps
// them.
void host_sdl_x11_catch_errors(bool lost_display_ends) {
    const XErrorHandler earlier = XSetErrorHandler(ignore_wake_up_to_destroyed_window);
    if (earlier != ignore_wake_up_to_destroyed_window) earlier_error_handler = earlier;
    if (lost_display_ends) XSetIOErrorHandler(display_lost);
}

// Whether a connection of this process to an X server has been closed by the server. Only calls
// that are safe in a signal handler.
bool host_sdl_x11_connection_broken() {
    for (int fd = 0; fd < 1024; fd++) {
        sockaddr_storage peer = {};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        bool x_server = false;
        if (peer.ss_family == AF_UNIX) {
            static const char X_SOCKETS[] = "/.X11-unix/X";
            const char* path = reinterpret_cast<const sockaddr_un*>(&peer)->sun_path;
            const size_t length =
                size > offsetof(sockaddr_un, sun_path) ? size - offsetof(sockaddr_un, sun_path) : 0;
            for (size_t i = 0; !x_server && i + sizeof X_SOCKETS - 1 <= length; i++)
                x_server = std::memcmp(path + i, X_SOCKETS, sizeof X_SOCKETS - 1) == 0;
        } else if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) {
            const in_port_t port =
                ntohs(peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(&peer)->sin_port
                                                : reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
            x_server = port >= 6000 && port < 6064;
        }
        if (!x_server) continue;
        pollfd connection = {fd, POLLRDHUP, 0};
        if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)))
            return true;
    }
    return false;
}
