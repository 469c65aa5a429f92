// webgl_layer.h - what the stand-in's files (webgl_*.cpp) share: the state OpenGL 1.1 keeps, the
// recording of a frame and the WebGL side. Nothing outside webgl/ includes it, except tests of
// the recording (webgl_recording) and tools that list it.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

// One vertex as recorded and as WebGL reads it: 12 bytes.
struct GlVertex {
    float x;
    float y;
    uint8_t rgba[4];
};
static_assert(sizeof(GlVertex) == 12);

// The state a draw depends on, as it was when its primitives were recorded.
struct GlDrawState {
    bool depth_test;
    bool blend;
    bool cull_face;
    GLenum depth_function;
    GLenum blend_source;
    GLenum blend_destination;
    GLenum culled_face;
    GLint viewport[4];
    float matrix[16];  // projection x model-view, column-major
};

enum GlCommandKind : uint8_t { gl_command_clear, gl_command_draw };

struct GlCommand {
    GlCommandKind kind;
    GLbitfield clear_mask;
    float clear_colour[4];
    GlDrawState state;
    uint32_t first;  // draws: a run of indices, three a triangle
    uint32_t count;
};

// A primitive as the program gave it (for listings): its mode and its vertices in recorded order.
struct GlPrimitive {
    GLenum mode;
    uint32_t first;
    uint32_t count;
};

struct GlRecording {
    std::vector<GlCommand> commands;
    std::vector<GlVertex> triangles;  // the vertices WebGL draws, each once
    std::vector<uint32_t> indices;    // its triangles, three indices into triangles each
    std::vector<GlVertex> vertices;   // every vertex given, primitive after primitive
    std::vector<GlPrimitive> primitives;
    bool flushed;  // handed to WebGL: the next recorded call starts a new recording
};

extern GlRecording gl_recording;

// ---- webgl_state.cpp ---------------------------------------------------------------------------

// Sets the error flag unless an error is already waiting there.
void gl_set_error(GLenum error);
// Between glBegin and glEnd: sets GL_INVALID_OPERATION and says true (the caller then returns).
bool gl_refused_inside_begin();
bool gl_inside_begin();
void gl_set_inside_begin(bool inside);
// The state as draws record it; state_changed says it differs from the last draw's.
const GlDrawState& gl_draw_state();
extern bool gl_state_changed;
const float* gl_clear_colour();

// ---- webgl_draw.cpp (WebGL) --------------------------------------------------------------------

// Whether a WebGL context is current (the host made one).
bool gl_context_current();
// Draws a recording in the current context; without one does nothing.
void gl_execute(const GlRecording& recording);
// The browser's WebGL strings, for glGetString.
void gl_context_strings(char* vendor, int vendor_size, char* renderer, int renderer_size, char* version,
                        int version_size);
