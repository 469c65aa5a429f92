// snapshot_io.h - what treeview_snapshot needs besides the viewers' own code: an off-screen
// OpenGL context that needs no display, a PNG encoder, and an output file written as users expect
// of an output argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// "cannot write PATH: REASON" into why, the reason always whole: a path too long for the line
// keeps its start and its end around "...", cut between characters (never inside a UTF-8 one).
inline void describe_write_failure(char* why, size_t why_size, const char* path, const char* reason) {
    const size_t around = std::strlen("cannot write ...: ") + std::strlen(reason) + 1;  // with the end
    const size_t length = std::strlen(path);
    if (around + length - 3 <= why_size || around + 16 > why_size) {
        std::snprintf(why, why_size, "cannot write %s: %s", path, reason);
        return;
    }
    const size_t room = why_size - around;  // for the start and the end of the path
    const auto inside_character = [](const char* at) {
        return (static_cast<unsigned char>(*at) & 0xC0) == 0x80;
    };
    size_t head = room / 2;
    while (head > 0 && inside_character(path + head)) head--;
    const char* tail = path + length - (room - room / 2);
    while (*tail != 0 && inside_character(tail)) tail++;
    std::snprintf(why, why_size, "cannot write %.*s...%s: %s", static_cast<int>(head), path, tail, reason);
}
