// gl_viewer.h - treeview_gl: the OpenGL state, the square emitter and its colour ramp, the frame
// loop. The viewer reaches the window only through host.h and draws with OpenGL 1.1 immediate mode.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "tree.h"

constexpr uint16_t OPENGL_WINDOW_WIDTH = 1200;
constexpr uint16_t OPENGL_WINDOW_HEIGHT = 700;
constexpr uint8_t OPENGL_TREE_DEPTH = 16;
constexpr int OPENGL_COLOUR_DEPTH = 32;
constexpr int OPENGL_FRAME_PAUSE_MS = 10;
constexpr char OPENGL_STOP_KEY = 27;

struct SquareColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Dark red at the trunk (depth 16) to bright green at the leaves (depth 0).
inline SquareColour gl_square_colour(uint8_t depth) {
    const uint32_t d = depth;
    const uint32_t red = 8u * d + 16u < 255u ? 8u * d + 16u : 255u;
    const uint32_t green = 255u - (17u * d < 255u ? 17u * d : 255u);
    return {static_cast<uint8_t>(red), static_cast<uint8_t>(green), 0};
}

// Opens the OpenGL window and leaves the drawing state current on the calling thread. Ends the
// process with status 1 when no such window can be had (the host has said why).
void setup_gl_window(int width, int height);

// The drawing state alone, in whatever context is current (setup_gl_window's steps after the
// window is open): pixel projection, smoothing, blending, culling, grey clear, depth test, with
// the changes gl_driver_workarounds.h lists for the context's driver.
void setup_gl_state(int width, int height);

// The square as one filled polygon in the current context, P1 repeated to close it.
inline void gl_draw_square(Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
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

// The generator's hook: draws the square and counts it for the caption; target is unused.
void emit_square(void* target, Point p1, Point p2, Point p3, Point p4, uint8_t depth);

void draw_tree(void* target, float x1, float y1, float x2, float y2, uint8_t depth);

// With each caption update: ends the program with status 1, naming it, when OpenGL has an error set.
void end_on_gl_error();

// The whole program: start-up, frame loop until Escape, shutdown. Never returns.
[[noreturn]] void treeview_gl_main(int argc, char** argv);
