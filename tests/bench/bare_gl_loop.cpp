// bare_gl_loop - the OpenGL calls of one treeview_gl frame and nothing else, for scripts/bench-frame.sh
// to run against treeview_gl: an SDL window with the viewer's context attributes and drawing state
// (the driver table's changes included), then for each frame glClear, the 131,071 squares of the
// viewer's tree (glBegin, glColor3ub, five glVertex2f, glEnd; the same generator, so the same
// vertices), the swap, glFlush and the viewer's 10 ms pause. The caption counts frames as
// treeview_gl's does ("FPS: N" for each window of more than 0.99 s, the frame that rewrites it not
// counted), so one reader measures both. Nothing else: no host layer, no statistics of the squares,
// and the C library's allocator left at its defaults. Ends on Escape, a close request or SIGTERM.
#include <SDL.h>

#include <cstdio>

#include "gl_driver_workarounds.h"
#include "gl_viewer.h"

namespace {

void bare_square(void*, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    const SquareColour colour = gl_square_colour(depth);
    glBegin(GL_POLYGON);
    glColor3ub(colour.red, colour.green, colour.blue);
    glVertex2f(p1.x, p1.y);
    glVertex2f(p2.x, p2.y);
    glVertex2f(p3.x, p3.y);
    glVertex2f(p4.x, p4.y);
    glVertex2f(p1.x, p1.y);
    glEnd();
}

}  // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_gl_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const int width = OPENGL_WINDOW_WIDTH;
    const int height = OPENGL_WINDOW_HEIGHT;
    SDL_Window* window = SDL_CreateWindow("bare_gl_loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "bare_gl_loop: %s\n", SDL_GetError());
        return 1;
    }
    setup_gl_state(width, height);  // the viewer's own, workarounds included

    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    const double seconds_per_tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    double window_start = static_cast<double>(SDL_GetPerformanceCounter()) * seconds_per_tick;
    unsigned frames = 0;
    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        generate_tree<OPENGL_TREE_VARIANT, bare_square>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f,
                                                        700.0f, OPENGL_TREE_DEPTH);
        if (gl_driver_changes_applied & gl_change_finish_before_swap) glFinish();
        SDL_GL_SwapWindow(window);
        bool end = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            end |= event.type == SDL_QUIT;
            end |= event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
        }
        glFlush();
        const double now = static_cast<double>(SDL_GetPerformanceCounter()) * seconds_per_tick;
        if (now - window_start > 0.99) {
            char caption[32];
            std::snprintf(caption, sizeof caption, "bare_gl_loop FPS: %u", frames);
            SDL_SetWindowTitle(window, caption);
            frames = 0;
            window_start = static_cast<double>(SDL_GetPerformanceCounter()) * seconds_per_tick;
        } else {
            frames++;
        }
        if (end) break;
        SDL_Delay(OPENGL_FRAME_PAUSE_MS);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
