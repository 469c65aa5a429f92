// gl_viewer.cpp - treeview_gl: start-up, OpenGL state, emitter and frame loop.
#include "gl_viewer.h"

#include <cstdio>

#include "gl_driver_workarounds.h"
#include "host.h"
#include "title_statistics.h"

// The frame loop derives the tree's base from the window size: 1200 / 2 - 60 = 540 to 1200 / 2 +
// 60 = 660, at y = 700. These checks stop the build when the variant's own base or depth differs.
static_assert(OPENGL_WINDOW_WIDTH / 2 - 60 == OPENGL_TREE_VARIANT.base_start.x &&
              OPENGL_WINDOW_HEIGHT == OPENGL_TREE_VARIANT.base_start.y);
static_assert(OPENGL_WINDOW_WIDTH / 2 + 60 == OPENGL_TREE_VARIANT.base_end.x &&
              OPENGL_WINDOW_HEIGHT == OPENGL_TREE_VARIANT.base_end.y);
static_assert(OPENGL_TREE_DEPTH == OPENGL_TREE_VARIANT.depth);

void setup_gl_window(int width, int height) {
    if (host_open_window(width, height, OPENGL_COLOUR_DEPTH, 1, HOST_OPENGL, 0) != 0) host_shutdown(1);
    setup_gl_state(width, height);
}

void setup_gl_state(int width, int height) {
    // Read once per context: the table names the drivers that need a change (none on most).
    const auto text = [](GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); };
    const char* renderer = text(GL_RENDERER);
    const char* vendor = text(GL_VENDOR);
    const char* version = text(GL_VERSION);
    gl_driver_changes_applied = gl_driver_workarounds(renderer, vendor, version);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if ((gl_driver_changes_applied & gl_change_no_line_smooth) == 0) glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_BLEND);
    // glColor3ub leaves alpha at 1, so blending shows only where polygon smoothing scales alpha by
    // a pixel's partial coverage.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    // Bottom is height and top is 0, so y grows downward from the upper left corner. glOrtho
    // multiplies the current matrix, so the projection matrix must be selected and reset to
    // identity first.
    glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, -128.0, 128.0);
    glMatrixMode(GL_MODELVIEW);
    // The front is whatever runs counter-clockwise on screen, after the projection has flipped y.
    // Reversing the vertex order of the squares would make them vanish.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glLoadIdentity();
    const float grey = 96.0f / 255.0f;
    glClearColor(grey, grey, grey, 1.0f);
    // glVertex2f sets z to 0, so the squares share one depth. With GL_LESS the first square to
    // cover a pixel keeps it and later ones fail there, which makes the drawing order matter.
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
}

void emit_square(void* target, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    (void)target;
    gl_draw_square(p1, p2, p3, p4, depth);
    count_square();
}

void draw_tree(void* target, float x1, float y1, float x2, float y2, uint8_t depth) {
    generate_tree<OPENGL_TREE_VARIANT, emit_square>(target, x1, y1, x2, y2, depth);
}

// A driver short of memory drops draws and says so only in its error flag: the caption would go on
// counting squares that are not in the picture. Read with each caption, about once a second (a
// read may wait for the driver to finish its queue); an error ends the program, saying which.
void end_on_gl_error() {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // OpenGL 1.1's errors, by number (the web build's header names only some of them).
    static const char* const NAMES[] = {"GL_INVALID_ENUM",   "GL_INVALID_VALUE",   "GL_INVALID_OPERATION",
                                        "GL_STACK_OVERFLOW", "GL_STACK_UNDERFLOW", "GL_OUT_OF_MEMORY"};
    const char* name = error >= 0x0500 && error <= 0x0505 ? NAMES[error - 0x0500] : "an unknown error";
    std::fprintf(stderr,
                 "treeview_gl: OpenGL reports %s (0x%04x); the picture is not what the caption counts\n",
                 name, static_cast<unsigned>(error));
    host_shutdown(1);
}

void treeview_gl_main(int argc, char** argv) {
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    host_init(argc, argv);
    const uint16_t width = OPENGL_WINDOW_WIDTH;
    const uint16_t height = OPENGL_WINDOW_HEIGHT;
    const float base_left = static_cast<float>(width / 2 - 60);
    const float base_right = static_cast<float>(width / 2 + 60);
    const float base_y = static_cast<float>(height);
    setup_gl_window(width, height);
    start_title_statistics();

    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_tree(nullptr, base_left, base_y, base_right, base_y, OPENGL_TREE_DEPTH);
        if (gl_driver_changes_applied & gl_change_finish_before_swap) glFinish();
        host_present();
        glFlush();
        if (update_title_statistics()) end_on_gl_error();
        host_sleep_ms(OPENGL_FRAME_PAUSE_MS);
        const char* key = host_read_key();
        if (key[0] == OPENGL_STOP_KEY && key[1] == 0) break;
    }
    host_shutdown(0);
}
