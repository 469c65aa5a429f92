// snapshot_io.h - what treeview_snapshot needs besides the viewers' own code: an off-screen
// OpenGL context that needs no display, and a PNG file written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>

// A current OpenGL compatibility context drawing into a width x height pbuffer with 8-bit RGB
// and a 16-bit depth buffer, on Mesa's surfaceless platform (or the default EGL display).
// False with the reason in why.
bool offscreen_gl_open(int width, int height, char* why, size_t why_size);
void offscreen_gl_close();

// 8-bit RGB rows, top first, to path: written beside it under a temporary name and renamed, so
// a failure leaves no file behind. False with the reason in why.
bool write_png(const char* path, const uint8_t* rgb, int width, int height, char* why, size_t why_size);
