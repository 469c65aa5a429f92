// refused_allocation.cpp - preloaded into a program under test: every malloc of exactly
// TREEVIEW_REFUSED_BYTES bytes fails (ENOMEM), as where memory has run short just there; the C++
// library's operator new, which allocates through malloc, then meets the failure as it would.
// glibc's own allocator otherwise (not for a sanitizer's build, which has its own).
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);

extern "C" void* malloc(size_t size) {
    static const char* const refused = std::getenv("TREEVIEW_REFUSED_BYTES");
    if (refused != nullptr && std::strtoull(refused, nullptr, 10) == size) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
