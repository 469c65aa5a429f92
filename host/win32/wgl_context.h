// wgl_context.h - an OpenGL 1.1 context on a window's DC through WGL, as both Windows programs
// need it: double-buffered RGBA with 8 bits a channel and a 16-bit depth buffer. The viewer's
// window shows it; the snapshot's hidden window only draws into its back buffer.
// Depends on windows.h and opengl32 (wglCreateContext).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>

// The DC's pixel format set and a context made current on the calling thread; null with the
// reason in why ("no OpenGL pixel format ...", "no OpenGL context ...") when either is refused.
HGLRC wgl_context_open(HDC dc, char* why, size_t why_size);
