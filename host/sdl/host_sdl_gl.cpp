// host_sdl_gl.cpp - the OpenGL mode: a context current on the caller's thread and buffer swaps. A
// window the desktop made another size, or full screen over an output of another size, keeps the
// viewer's 1200 x 700 drawing: the host moves and scales only the viewport where host_fit.h puts the
// picture for the window's mode (host_window_mode.h), and the viewer's clear fills the rest of the
// window every frame. Depends on SDL2 and, through SDL, on the system's OpenGL.
#include "host_sdl.h"

#include <cstdio>

#include "host_fit.h"
#include "host_window_mode.h"

// The viewport as the host last knew it set (OpenGL's bottom-left origin): the viewer sets the
// whole picture's own size once, after the window opened; the host changes it only when the
// drawable's size asks for another one.
static FitRect viewport_set;
using Viewport = void (*)(int, int, int, int);
static Viewport gl_viewport = nullptr;

bool host_sdl_open_gl_window(int width, int height, char* why, size_t why_size) {
    const int display = host_sdl_display_under_pointer();
    // Accelerated where the driver offers it, any otherwise.
    static const int ACCELERATED_CHOICES[] = {1, -1};
    for (int accelerated : ACCELERATED_CHOICES) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, accelerated);
        // At an output scale of 2 (Wayland) the drawable has the output's resolution, twice the
        // window's size each way: the same drawing, its viewport fitted over it (fit_viewport).
        host.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                       SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (host.window != nullptr) host.gl_context = SDL_GL_CreateContext(host.window);
        if (host.gl_context != nullptr) break;
        std::snprintf(why, why_size, "%s", SDL_GetError());
        host_sdl_close_window();
    }
    if (host.window == nullptr) return false;
    // A context that names no renderer draws nothing (indirect GLX on a server whose indirect
    // context is empty); its attributes read as zero, which would blame the wrong thing.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto named = [get_string](unsigned int name) {
        const unsigned char* text = get_string != nullptr ? get_string(name) : nullptr;
        return text != nullptr && text[0] != 0;
    };
    if (!named(0x1F00 /* GL_VENDOR */) && !named(0x1F01 /* GL_RENDERER */) &&
        !named(0x1F02 /* GL_VERSION */)) {
        std::snprintf(why, why_size,
                      "no working OpenGL renderer (the context names no vendor, renderer or version)");
        host_sdl_close_window();
        return false;
    }
    int depth_bits = 0;
    int double_buffered = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth_bits);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &double_buffered);
    if (depth_bits < 16 || double_buffered == 0) {
        std::snprintf(why, why_size,
                      "the OpenGL context has %d depth bits and %s buffering (16 and double needed)",
                      depth_bits, double_buffered ? "double" : "single");
        host_sdl_close_window();
        return false;
    }
    SDL_GL_MakeCurrent(host.window, host.gl_context);
    gl_viewport = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
    viewport_set = {0, 0, width, height};
    return true;
}

// After a swap, before the next frame is drawn: the picture where host_fit.h puts it in the drawable.
// At the window's own size it is the viewer's viewport, and nothing is called.
static void fit_viewport() {
    int window_width = 0;
    int window_height = 0;
    int drawable_width = 0;
    int drawable_height = 0;
    SDL_GetWindowSize(host.window, &window_width, &window_height);
    SDL_GL_GetDrawableSize(host.window, &drawable_width, &drawable_height);
    // Full screen (covering the output at its own mode) scales up as well.
    FitRect place = mode_fills_picture() ? host_fill_in_drawable(window_width, window_height, drawable_width,
                                                            drawable_height, host.width, host.height)
                                    : host_fit_in_drawable(window_width, window_height, drawable_width,
                                                           drawable_height, host.width, host.height);
    if (place.width <= 0 || place.height <= 0 || gl_viewport == nullptr) return;
    place.y = drawable_height - place.y - place.height;
    if (place.x == viewport_set.x && place.y == viewport_set.y && place.width == viewport_set.width &&
        place.height == viewport_set.height)
        return;
    gl_viewport(place.x, place.y, place.width, place.height);
    viewport_set = place;
}

void host_present() {
    if (host.window == nullptr || host.gdi_thread_running) return;
    SDL_GL_SwapWindow(host.window);
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) host_sdl_handle_event(event);
    host_sdl_end_on_deferred_signal();
    host_sdl_wayland_pass();
    fit_viewport();
}
