// no_threads.cpp - preloaded into a program under test: the program's own threads cannot be
// started (pthread_create fails with EAGAIN, as under a task limit), its libraries' still can.
// TREEVIEW_NO_THREADS lists which of the program's own starts fail, counted from 1 in the order
// they come ("2,3"); unset or empty, every one fails. Each start the program makes is counted,
// refused or not.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> starts_seen = 0;

bool refused(int start) {
    const char* list = std::getenv("TREEVIEW_NO_THREADS");
    if (list == nullptr || list[0] == 0) return true;
    for (const char* at = list; *at != 0;) {
        char* end = nullptr;
        const long number = std::strtol(at, &end, 10);
        if (end == at) return false;
        if (number == start) return true;
        at = *end == ',' ? end + 1 : end;
    }
    return false;
}

// Whether the code at address belongs to the program itself, not to a library.
bool in_program(const void* address) {
    Dl_info info;
    link_map* object = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 || object == nullptr)
        return false;
    link_map* program = nullptr;
    void* self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    if (self == nullptr || dlinfo(self, RTLD_DI_LINKMAP, &program) != 0) return false;
    return object == program;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (in_program(__builtin_return_address(0)) && refused(starts_seen.fetch_add(1) + 1)) return EAGAIN;
    return real(thread, attributes, run, argument);
}
