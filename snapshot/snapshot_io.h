// snapshot_io.h - what treeview_snapshot needs besides the viewers' own code: an off-screen
// OpenGL context that needs no display, a PNG encoder, and an output file written as users expect
// of an output argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The command line in UTF-8, replacing main's arguments. On Windows they come from the wide command
// line, so a file name outside the ANSI code page arrives exactly, never through the best-fit
// conversion that makes "Ω" an "O" (an argument that is no valid UTF-16 ends the program with status
// 2 and one line); elsewhere they are left as they are.
void utf8_arguments(int* argc, char*** argv);

// A current OpenGL compatibility context drawing into a width x height pbuffer with 8-bit RGB
// and a 16-bit depth buffer, on Mesa's surfaceless platform (or the default EGL display).
// False with the reason in why.
bool offscreen_gl_open(int width, int height, char* why, size_t why_size);
void offscreen_gl_close();

// 8-bit RGB rows, top first, as a compressed PNG (png_encode.cpp, both platforms).
bool encode_png(const uint8_t* rgb, int width, int height, std::vector<uint8_t>* png);

// Whether path can be written, before any work is done: false with the reason in why.
bool output_writable(const char* path, char* why, size_t why_size);

// The bytes to path. A regular file (or none yet) is replaced atomically: written under a short
// temporary name in its folder and renamed, keeping an existing file's mode; nothing is left
// behind on failure. Symbolic links are followed and stay links. A path that is neither (a
// device, a FIFO, a socket) is written in place; "-", or a path naming what descriptor 1 holds
// (/dev/stdout into a pipe or a file the shell opened), goes to descriptor 1. Every write error (no
// space, I/O, a short write, a failed close) is false with the reason in why.
bool write_output(const char* path, const uint8_t* bytes, size_t size, char* why, size_t why_size);

// encode_png, then write_output.
bool write_png(const char* path, const uint8_t* rgb, int width, int height, char* why, size_t why_size);
