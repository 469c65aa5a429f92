// wgl_context.cpp - see wgl_context.h.
#include "wgl_context.h"

#include <cstdio>

// Picks, reads back, sets and checks a pixel format on the DC, then creates a context and makes it
// current; the caller owns the returned context and must delete it.
HGLRC wgl_context_open(HDC dc, char* why, size_t why_size) {
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    wanted.cAlphaBits = 8;
    wanted.cDepthBits = 16;
    // A null dc yields format 0, which short-circuits the test below into the pixel format error.
    const int format = dc != nullptr ? ChoosePixelFormat(dc, &wanted) : 0;
    PIXELFORMATDESCRIPTOR got = {};
    if (format == 0 || !DescribePixelFormat(dc, format, sizeof got, &got) || !SetPixelFormat(dc, format, &got)) {
        std::snprintf(why, why_size, "no OpenGL pixel format (error %lu)", GetLastError());
        return nullptr;
    }
    // ChoosePixelFormat gives the nearest format, which may lack what the picture needs.
    if (got.cDepthBits < 16 || !(got.dwFlags & PFD_DOUBLEBUFFER)) {
        std::snprintf(why, why_size,
                      "the OpenGL pixel format has %d depth bits and %s buffering (16 and double needed)",
                      got.cDepthBits, (got.dwFlags & PFD_DOUBLEBUFFER) ? "double" : "single");
        return nullptr;
    }
    HGLRC context = wglCreateContext(dc);
    if (context == nullptr || !wglMakeCurrent(dc, context)) {
        std::snprintf(why, why_size, "no OpenGL context (error %lu)", GetLastError());
        // The context may exist although wglMakeCurrent failed; the caller sees only null, so it
        // is deleted here, after GetLastError has been read for the message.
        if (context != nullptr) wglDeleteContext(context);
        return nullptr;
    }
    return context;
}
