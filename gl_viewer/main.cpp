#include <cstdlib>  // on glibc this defines __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "gl_viewer.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Mesa's immediate mode fills a vertex buffer of about 520 KB and takes a fresh one each time it
    // wraps, several times a frame. With glibc's defaults each such block is mmapped, faulted in page
    // by page as it is written (about 2,000 minor faults a frame on llvmpipe) and unmapped again:
    // about 10 % of the main thread's time a frame. Keep such blocks in the heap (the mmap threshold
    // at glibc's 64-bit maximum, 32 MiB) and freed memory in the process (trimmed only past 1 GiB
    // free at the top), so that the next buffer reuses the last one's pages. Set first, before SDL
    // or the driver allocate. The picture is the same and the resident size stays flat (the soak
    // test bounds it); the Windows and web builds keep their allocators.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
    treeview_gl_main(argc, argv);
}
