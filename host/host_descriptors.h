// host_descriptors.h - standard input, output and error kept as closed as they were (POSIX).
//
// A program started with any of descriptors 0-2 closed (`prog >&- 2>&-`) would hand that number to
// the next file or socket it opens, and every later write to "standard error" (its own, a
// library's: the OpenGL driver's messages) would go into it: into the display connection, which
// then hangs or breaks, or into the picture being written. Called first thing, before anything
// opens a descriptor: each closed one of the three is opened on /dev/null for the other direction
// only, so that it still behaves as closed (a write to a closed standard output still fails, with
// EBADF) while its number stays taken.
#pragma once

void host_keep_standard_descriptors();
