// webgl_record.cpp - the recording of a frame: glClear, glBegin, glColor3ub, glVertex2f, glEnd,
// and glFlush/glFinish, which hand the recording to WebGL (webgl_draw.cpp).
//
// Each filled primitive becomes triangles as it ends: GL_POLYGON and GL_TRIANGLE_FAN as a fan
// around the first vertex, GL_QUADS as two triangles each, strips as strips; a closing vertex that
// repeats the first one of a polygon or fan adds only a triangle of no area and is left out. The
// triangles are indexed: a primitive's vertices are kept once (a square's four, not six), which is
// a third less for the browser to send on and transform. Runs of primitives recorded under the
// same state make one draw. The vertices as given are kept too,
// until the next recording starts, for listings (webgl_listing.cpp). Storage grows to the largest
// frame and is kept, so a steady frame allocates nothing.
#include <cmath>

#include "webgl_layer.h"

// ---- module state ------------------------------------------------------------------------------

GlRecording gl_recording;

static GLenum begun_mode = GL_POLYGON;
static uint32_t begun_first = 0;
static uint8_t colour[4] = {255, 255, 255, 255};

// ---- functions ---------------------------------------------------------------------------------

// The first call recorded after a hand-over starts a new recording.
static void start_recording_if_flushed() {
    GlRecording& r = gl_recording;
    if (!r.flushed) return;
    r.commands.clear();
    r.triangles.clear();
    r.indices.clear();
    r.vertices.clear();
    r.primitives.clear();
    r.flushed = false;
}

void glClear(GLbitfield mask) {
    if (gl_refused_inside_begin()) return;
    constexpr GLbitfield KNOWN =
        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT;
    if ((mask & ~KNOWN) != 0) return gl_set_error(GL_INVALID_VALUE);
    start_recording_if_flushed();
    GlCommand command = {};
    command.kind = gl_command_clear;
    command.clear_mask = mask;
    const float* c = gl_clear_colour();
    for (int i = 0; i < 4; i++) command.clear_colour[i] = c[i];
    gl_recording.commands.push_back(command);
}

void glBegin(GLenum mode) {
    if (gl_refused_inside_begin()) return;
    if (mode > GL_POLYGON) return gl_set_error(GL_INVALID_ENUM);
    start_recording_if_flushed();
    gl_set_inside_begin(true);
    begun_mode = mode;
    begun_first = static_cast<uint32_t>(gl_recording.vertices.size());
}

void glColor3ub(GLubyte red, GLubyte green, GLubyte blue) {
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
    colour[3] = 255;
}

void glVertex2f(GLfloat x, GLfloat y) {
    // Outside glBegin/glEnd a vertex is undefined in OpenGL 1.1; here it is dropped.
    if (!gl_inside_begin()) return;
    gl_recording.vertices.push_back({x, y, {colour[0], colour[1], colour[2], colour[3]}});
}

// A triangle of the primitive whose vertices start at index base of the recording's triangles.
static void add_triangle(uint32_t base, uint32_t a, uint32_t b, uint32_t c) {
    std::vector<uint32_t>& out = gl_recording.indices;
    out.push_back(base + a);
    out.push_back(base + b);
    out.push_back(base + c);
}

// The primitive's vertices v[0..count) as triangles; nothing for the modes not drawn.
static void triangulate(GLenum mode, const GlVertex* v, uint32_t count) {
    if (mode < GL_TRIANGLES || count < 3) return;  // points and lines
    if ((mode == GL_POLYGON || mode == GL_TRIANGLE_FAN) && count > 3 && v[count - 1].x == v[0].x &&
        v[count - 1].y == v[0].y)
        count--;
    std::vector<GlVertex>& kept = gl_recording.triangles;
    const uint32_t base = static_cast<uint32_t>(kept.size());
    kept.insert(kept.end(), v, v + count);
    if (count == 4 && (mode == GL_POLYGON || mode == GL_TRIANGLE_FAN || mode == GL_QUADS)) {
        // A square, the tree's every primitive: its two triangles at once.
        std::vector<uint32_t>& out = gl_recording.indices;
        const size_t at = out.size();
        out.resize(at + 6);
        uint32_t* i = out.data() + at;
        i[0] = base, i[1] = base + 1, i[2] = base + 2, i[3] = base, i[4] = base + 2, i[5] = base + 3;
        return;
    }
    switch (mode) {
        case GL_POLYGON:
        case GL_TRIANGLE_FAN:
            for (uint32_t i = 2; i < count; i++) add_triangle(base, 0, i - 1, i);
            break;
        case GL_TRIANGLES:
            for (uint32_t i = 2; i < count; i += 3) add_triangle(base, i - 2, i - 1, i);
            break;
        case GL_TRIANGLE_STRIP:
            // Every other triangle turned round, so that all keep the strip's facing.
            for (uint32_t i = 2; i < count; i++) {
                if (i % 2 == 0) {
                    add_triangle(base, i - 2, i - 1, i);
                } else {
                    add_triangle(base, i - 1, i - 2, i);
                }
            }
            break;
        case GL_QUADS:
            for (uint32_t i = 3; i < count; i += 4) {
                add_triangle(base, i - 3, i - 2, i - 1);
                add_triangle(base, i - 3, i - 1, i);
            }
            break;
        case GL_QUAD_STRIP:
            for (uint32_t i = 3; i < count; i += 2) {
                add_triangle(base, i - 3, i - 2, i);
                add_triangle(base, i - 3, i, i - 1);
            }
            break;
        default: break;
    }
}

// Whether a filled primitive can draw nothing because its box in window coordinates holds no pixel
// centre (a triangle's fragments are at the centres it covers). Depending on the tree's sway, up
// to four in five of its squares are such: left out, the browser's renderer neither receives,
// transforms nor sets them up. The box is widened by an eighth of a pixel, more than the
// renderer's snapping and rounding can move a vertex. Only where the matrix keeps w at 1 (any 2D
// projection) and the viewport is the program's own; anything else is kept.
static struct {
    bool usable;
    double x_of_x, x_of_y, x_at_0, y_of_x, y_of_y, y_at_0;  // window = these applied to (x, y)
} window_transform;

static void update_window_transform() {
    const GlDrawState& s = gl_draw_state();
    const float* m = s.matrix;
    window_transform.usable = s.viewport[2] >= 0 && m[3] == 0 && m[7] == 0 && m[15] == 1;
    const double half_width = 0.5 * s.viewport[2], half_height = 0.5 * s.viewport[3];
    window_transform.x_of_x = m[0] * half_width;
    window_transform.x_of_y = m[4] * half_width;
    window_transform.x_at_0 = (m[12] + 1.0) * half_width + s.viewport[0];
    window_transform.y_of_x = m[1] * half_height;
    window_transform.y_of_y = m[5] * half_height;
    window_transform.y_at_0 = (m[13] + 1.0) * half_height + s.viewport[1];
}

static bool covers_no_pixel_centre(const GlVertex* v, uint32_t count) {
    const auto& t = window_transform;
    if (!t.usable) return false;
    double low_x = INFINITY, high_x = -INFINITY, low_y = INFINITY, high_y = -INFINITY;
    for (uint32_t i = 0; i < count; i++) {
        const double x = t.x_of_x * v[i].x + t.x_of_y * v[i].y + t.x_at_0;
        const double y = t.y_of_x * v[i].x + t.y_of_y * v[i].y + t.y_at_0;
        low_x = x < low_x ? x : low_x;
        high_x = x > high_x ? x : high_x;
        low_y = y < low_y ? y : low_y;
        high_y = y > high_y ? y : high_y;
    }
    if (!(high_x - low_x < 4.0 && high_y - low_y < 4.0)) return false;  // large, or not finite
    constexpr double MARGIN = 0.125;
    // The centres are at whole numbers + 0.5.
    const bool column = std::floor(high_x + MARGIN - 0.5) >= std::ceil(low_x - MARGIN - 0.5);
    const bool row = std::floor(high_y + MARGIN - 0.5) >= std::ceil(low_y - MARGIN - 0.5);
    return !column || !row;
}

void glEnd() {
    if (!gl_inside_begin()) return gl_set_error(GL_INVALID_OPERATION);
    gl_set_inside_begin(false);
    GlRecording& r = gl_recording;
    const uint32_t count = static_cast<uint32_t>(r.vertices.size()) - begun_first;
    r.primitives.push_back({begun_mode, begun_first, count});
    const uint32_t first_index = static_cast<uint32_t>(r.indices.size());
    if (gl_state_changed) update_window_transform();
    if (begun_mode >= GL_TRIANGLES && count >= 3 && covers_no_pixel_centre(r.vertices.data() + begun_first, count))
        return;
    triangulate(begun_mode, r.vertices.data() + begun_first, count);
    const uint32_t added = static_cast<uint32_t>(r.indices.size()) - first_index;
    if (added == 0) return;
    if (!gl_state_changed && !r.commands.empty() && r.commands.back().kind == gl_command_draw) {
        r.commands.back().count += added;
        return;
    }
    GlCommand command = {};
    command.kind = gl_command_draw;
    command.state = gl_draw_state();
    command.first = first_index;
    command.count = added;
    r.commands.push_back(command);
    gl_state_changed = false;
}

void glFlush() {
    if (gl_refused_inside_begin()) return;
    GlRecording& r = gl_recording;
    if (r.flushed) return;
    // A frame of only points, lines or degenerate polygons has nothing for WebGL, but it ends
    // here all the same: else the next frame would be appended to it, for good.
    if (!r.commands.empty()) gl_execute(r);
    r.flushed = true;
}

void glFinish() { glFlush(); }
