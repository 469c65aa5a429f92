// no_threads.cpp - preloaded into a program under test: the program's own threads (those it starts
// itself or through std::thread) cannot be started (pthread_create fails with EAGAIN, as under a
// task limit); its other libraries' still can.
// TREEVIEW_NO_THREADS lists which of the program's own starts fail, counted from 1 in the order
// they come ("2,3"); unset or empty, every one fails. Each start the program makes is counted,
// refused or not; each refusal is noted in TREEVIEW_NO_THREADS_LOG's file.
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

link_map* object_of(const void* address) {
    Dl_info info;
    link_map* object = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0) return nullptr;
    return object;
}

// Whether the program itself asks for the thread: directly, or through std::thread (the C++
// library's frames are passed over), not through one of its other libraries.
bool asked_by_program() {
    link_map* program = nullptr;
    void* self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    if (self == nullptr || dlinfo(self, RTLD_DI_LINKMAP, &program) != 0) return false;
    void* frames[8];
    const int count = backtrace(frames, 8);
    link_map* shim = object_of(reinterpret_cast<const void*>(&asked_by_program));
    // From the first frame of this library on (a sanitizer's own backtrace comes before it).
    bool in_shim = false;
    for (int i = 0; i < count; i++) {
        link_map* object = object_of(frames[i]);
        if (object == shim) in_shim = true;
        if (object == nullptr || object == shim || !in_shim) continue;
        if (object == program) return true;
        if (std::strstr(object->l_name, "libstdc++") == nullptr) return false;
    }
    return false;
}

// One line a refused start ("refused N") in the file TREEVIEW_NO_THREADS_LOG names, when it does,
// so that a test knows the refusals happened.
void note_refusal(int start) {
    const char* path = std::getenv("TREEVIEW_NO_THREADS_LOG");
    if (path == nullptr || path[0] == 0) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "refused %d\n", start);
    if (write(fd, line, static_cast<size_t>(length)) < 0) {
        // the test sees the line missing
    }
    close(fd);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (asked_by_program()) {
        const int start = starts_seen.fetch_add(1) + 1;
        if (refused(start)) {
            note_refusal(start);
            return EAGAIN;
        }
    }
    return real(thread, attributes, run, argument);
}
