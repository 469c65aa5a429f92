#include <cstdlib>  // on glibc this defines __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "gl_viewer.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Mesa's immediate mode fills a vertex buffer of about 520 KB and takes a fresh one each time it
    // wraps, several times a frame. With glibc's defaults that block is mmapped, zeroed page by page
    // (1,500-2,100 minor faults a frame on llvmpipe) and unmapped again, or once glibc has raised its
    // threshold, taken from the heap top and trimmed back to the system: 8-11 % of the frame's main
    // thread. Keep such blocks in the heap (the mmap threshold at glibc's 64-bit maximum, 32 MiB) and
    // freed memory in the process (trim only past 1 GiB free at the top): the buffers are then reused
    // from one wrap to the next. Set first, before SDL or the driver allocate; the picture is the
    // same, and the resident size stays flat (the soak test bounds it).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
    treeview_gl_main(argc, argv);
}
