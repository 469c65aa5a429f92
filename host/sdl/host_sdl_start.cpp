// host_sdl_start.cpp - a wait of SDL's start-up that has no limit, given one (the window's map on
// X11 is the other: host_sdl_x11.cpp; a compositor SDL cannot start on: host_sdl_wayland.cpp).
// - The D-Bus buses: SDL connects to the session bus, then the system bus, as its video starts,
//   and waits for each one's answer for as long as it takes (a bus daemon that is stopped, or a
//   socket that accepts and never answers, holds the program before it has a window, silently).
//   Each bus SDL would reach is asked first, opened as libdbus opens it, with a deadline; one that
//   has not answered by then is switched off for SDL (the "disabled:" address) and the program
//   goes on without it, saying so in one line.
//
// Depends on libdbus-1, loaded at run time as SDL loads it: where it is missing SDL uses no bus
// either and nothing is checked, nor is a bus whose probe gets no thread (a task limit). Limits: a
// bus that stops answering after the check is SDL's matter (its later calls have limits of their
// own); a probe that never ends stays blocked in a thread of its own until the process ends.
#include <dlfcn.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host_sdl.h"

namespace {

// libdbus's public functions used here (dbus/dbus.h), its types left opaque.
struct Bus {
    int (*threads_init_default)();
    void* (*connection_open_private)(const char* address, void* error);
    void* (*message_new_method_call)(const char* destination, const char* path, const char* interface,
                                     const char* method);
    void* (*connection_send_with_reply_and_block)(void* connection, void* message, int timeout_ms,
                                                  void* error);
    void (*message_unref)(void* message);
    void (*connection_close)(void* connection);
    void (*connection_unref)(void* connection);
};

struct Probe {
    const char* variable;  // the address SDL's libdbus takes, from this variable when it is set
    const char* usual;     // libdbus's own address otherwise
    const char* what;
    const char* without;  // what the program does without
    char address[1024];
    Uint64 opened_at;  // SDL ticks when its connection was opened (or refused), 0 before; under `lock`
    bool answered;     // under `lock`
};

// Never destroyed: a probe still blocked after its deadline writes here when it ends.
struct Probes {
    Bus bus;
    std::mutex lock;
    std::condition_variable changed;
    Probe probes[2];
};

// Well above what a bus takes to answer on a busy machine; far below what a user waits for a window.
constexpr Uint64 ANSWER_DEADLINE_MS = 2000;
// Opening may start the display's own bus daemon first (autolaunch), which takes longer there.
constexpr Uint64 OPEN_DEADLINE_MS = 10000;
// libdbus's own limit on the answer, beyond the deadline: a probe that ends is never mistaken for
// one that timed out.
constexpr int PROBE_CALL_LIMIT_MS = 25000;

bool load_bus(Bus* bus) {
    void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);  // never closed
    if (library == nullptr) return false;
    const struct {
        void* to;
        const char* name;
    } symbols[] = {
        {&bus->threads_init_default, "dbus_threads_init_default"},
        {&bus->connection_open_private, "dbus_connection_open_private"},
        {&bus->message_new_method_call, "dbus_message_new_method_call"},
        {&bus->connection_send_with_reply_and_block, "dbus_connection_send_with_reply_and_block"},
        {&bus->message_unref, "dbus_message_unref"},
        {&bus->connection_close, "dbus_connection_close"},
        {&bus->connection_unref, "dbus_connection_unref"},
    };
    for (const auto& symbol : symbols) {
        void* function = dlsym(library, symbol.name);
        if (function == nullptr) return false;
        *static_cast<void**>(symbol.to) = function;
    }
    return bus->threads_init_default() != 0;
}

Probes* all_probes = nullptr;

// Opens the bus as libdbus would for SDL and says Hello, as every bus client's first call does.
// Whatever the outcome, ending means SDL's own start on that bus ends as soon.
void* probe(void* which) {
    Probes* all = all_probes;
    Probe* probe = static_cast<Probe*>(which);
    const Bus& bus = all->bus;
    void* connection = bus.connection_open_private(probe->address, nullptr);
    {
        std::lock_guard<std::mutex> hold(all->lock);
        probe->opened_at = SDL_GetTicks64() | 1;
        all->changed.notify_all();
    }
    if (connection != nullptr) {
        void* hello = bus.message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "Hello");
        if (hello != nullptr) {
            void* reply =
                bus.connection_send_with_reply_and_block(connection, hello, PROBE_CALL_LIMIT_MS, nullptr);
            if (reply != nullptr) bus.message_unref(reply);
            bus.message_unref(hello);
        }
        bus.connection_close(connection);
        bus.connection_unref(connection);
    }
    std::lock_guard<std::mutex> hold(all->lock);
    probe->answered = true;
    all->changed.notify_all();
    return nullptr;
}

}  // namespace

void host_sdl_check_buses() {
    static bool checked = false;  // once: SDL's video may start again, its bus state stays
    if (checked) return;
    checked = true;
    Probes* all = new Probes();
    all_probes = all;
    if (!load_bus(&all->bus)) return;
    // SDL goes to the system bus only once it has the session bus.
    all->probes[0] = {"DBUS_SESSION_BUS_ADDRESS",
                      "unix:runtime=yes;autolaunch:",
                      "session bus",
                      "the screen saver cannot be inhibited",
                      "",
                      0,
                      false};
    all->probes[1] = {"DBUS_SYSTEM_BUS_ADDRESS",
                      "unix:path=/var/run/dbus/system_bus_socket",
                      "system bus",
                      "thread priorities are not raised through RealtimeKit",
                      "",
                      0,
                      false};
    const Uint64 start = SDL_GetTicks64();
    for (Probe& each : all->probes) {
        const char* given = std::getenv(each.variable);
        std::snprintf(each.address, sizeof each.address, "%s", given != nullptr ? given : each.usual);
        // Without a thread (a task limit) that bus is not checked, as without libdbus.
        pthread_t thread;
        if (pthread_create(&thread, nullptr, probe, &each) == 0) {
            pthread_detach(thread);
        } else {
            each.answered = true;
        }
    }
    // Each probe's deadline: from the start for its opening, from its opening for the answer.
    auto deadline = [start](const Probe& each) {
        return each.opened_at != 0 ? each.opened_at + ANSWER_DEADLINE_MS : start + OPEN_DEADLINE_MS;
    };
    std::unique_lock<std::mutex> hold(all->lock);
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        Uint64 next = 0;
        for (const Probe& each : all->probes) {
            if (!each.answered && now < deadline(each) && (next == 0 || deadline(each) < next))
                next = deadline(each);
        }
        if (next == 0) break;
        all->changed.wait_for(hold, std::chrono::milliseconds(next - now));
    }
    for (Probe& each : all->probes) {
        if (each.answered) continue;
        setenv(each.variable, "disabled:", 1);
        char waited[64];
        if (each.opened_at != 0) {
            std::snprintf(waited, sizeof waited, "does not answer within %d s",
                          static_cast<int>(ANSWER_DEADLINE_MS / 1000));
        } else {
            std::snprintf(waited, sizeof waited, "cannot be reached within %d s",
                          static_cast<int>(OPEN_DEADLINE_MS / 1000));
        }
        std::fprintf(stderr, "%s: the D-Bus %s (%s) %s; going on without it (%s)\n", host.program_name,
                     each.what, each.address, waited, each.without);
        if (&each == &all->probes[0]) break;  // without the session bus SDL never asks the system bus
    }
}
