// snapshot_io.cpp - the EGL off-screen context of treeview_snapshot.
#include "snapshot_io.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>

// ---- module state ------------------------------------------------------------------------------

static struct {
    // Each handle keeps its EGL_NO_ value until it is created, which is how offscreen_gl_close
    // knows what a partly completed open left to undo.
    EGLDisplay display;
    EGLSurface surface;
    EGLContext context;
} egl = {EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_CONTEXT};

// ---- functions: the command line ---------------------------------------------------------------

void utf8_arguments(int*, char***) {}  // file names are bytes here, passed on as they are

// ---- functions: OpenGL -------------------------------------------------------------------------

static EGLDisplay open_display() {
    // An extension entry point has to be looked up at run time. A non-null pointer does not prove
    // that the platform is supported, so a display counts only once eglInitialize accepts it;
    // otherwise the default display is tried.
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display != nullptr) {
        EGLDisplay display =
            get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

// Builds display, configuration, surface and context in that order, each needing the ones before
// it. Once a display is open, every failure goes through offscreen_gl_close, so false leaves
// nothing allocated.
bool offscreen_gl_open(int width, int height, char* why, size_t why_size) {
    egl.display = open_display();
    if (egl.display == EGL_NO_DISPLAY) {
        std::snprintf(why, why_size, "no EGL display (error 0x%x)", eglGetError());
        return false;
    }
    // Name and value pairs ended by EGL_NONE; the sizes are minimums, so a deeper configuration
    // also matches.
    const EGLint config_wanted[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    16,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, hence the separate test of count.
    if (!eglChooseConfig(egl.display, config_wanted, &config, 1, &count) || count == 0) {
        std::snprintf(why, why_size, "no EGL configuration with 8-bit RGB and a 16-bit depth buffer");
        offscreen_gl_close();
        return false;
    }
    const EGLint surface_size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    egl.surface = eglCreatePbufferSurface(egl.display, config, surface_size);
    // eglCreateContext follows the bound API, which is OpenGL ES by default, so desktop OpenGL
    // must be bound first.
    if (!eglBindAPI(EGL_OPENGL_API) || egl.surface == EGL_NO_SURFACE) {
        std::snprintf(why, why_size, "no %d x %d OpenGL pbuffer (error 0x%x)", width, height, eglGetError());
        offscreen_gl_close();
        return false;
    }
    egl.context = eglCreateContext(egl.display, config, EGL_NO_CONTEXT, nullptr);
    if (egl.context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context)) {
        // The message is written before closing, because the EGL calls made there replace the
        // error code.
        std::snprintf(why, why_size, "no OpenGL context (error 0x%x)", eglGetError());
        offscreen_gl_close();
        return false;
    }
    return true;
}

void offscreen_gl_close() {
    if (egl.display == EGL_NO_DISPLAY) return;
    // A context or surface that is still current is not destroyed until released, so it is
    // detached first.
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl.context != EGL_NO_CONTEXT) eglDestroyContext(egl.display, egl.context);
    if (egl.surface != EGL_NO_SURFACE) eglDestroySurface(egl.display, egl.surface);
    eglTerminate(egl.display);
    // Back to the initial state: a second close returns at once, and a new open can start.
    egl = {EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_CONTEXT};
}
