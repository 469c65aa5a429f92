// wayland_swap_fault.cpp - preloaded into a viewer on Wayland: what Mesa 25's EGL (Debian 13) does
// there, made to happen every time. A buffer swap or a surface update on a connection the compositor
// has closed faults (a real SIGSEGV at address 0), and the host's own watch on that connection
// (its thread's endless poll for the hang-up) never wakes, so the fault is always what comes first.
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

struct SDL_Window;
struct SDL_Rect;

namespace {

bool called_by_program(const void* address) {
    Dl_info info;
    link_map* object = nullptr;
    link_map* program = nullptr;
    void* self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    return self != nullptr && dlinfo(self, RTLD_DI_LINKMAP, &program) == 0 &&
           dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) != 0 &&
           object == program;
}

// Whether the compositor (WAYLAND_DISPLAY under XDG_RUNTIME_DIR) has closed its end of this
// process's connection.
bool compositor_gone() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (name == nullptr || runtime == nullptr) return false;
    const std::string path = std::string(runtime) + "/" + name;
    for (int fd = 0; fd < 1024; fd++) {
        sockaddr_un peer = {};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sun_family != AF_UNIX)
            continue;
        peer.sun_path[sizeof peer.sun_path - 1] = 0;
        if (path != peer.sun_path) continue;
        pollfd connection = {fd, POLLRDHUP, 0};
        if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR)))
            return true;
    }
    return false;
}

[[noreturn]] void fault() {
    *static_cast<volatile int*>(nullptr) = 0;
    std::abort();
}

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeout_ms) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    if (count == 1 && timeout_ms < 0 && fds[0].events == POLLRDHUP &&
        called_by_program(__builtin_return_address(0))) {
        for (;;) pause();
    }
    return real(fds, count, timeout_ms);
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (compositor_gone()) fault();
    real(window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
    static const auto real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
    if (compositor_gone()) fault();
    return real(window, rects, count);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    using Update = int (*)(SDL_Window*);
    static const auto real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    if (compositor_gone()) fault();
    return real(window);
}
