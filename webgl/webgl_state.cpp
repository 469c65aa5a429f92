// webgl_state.cpp - the OpenGL 1.1 state the stand-in keeps and the calls that set it: the error
// flag, capabilities, blend, cull and depth functions, clear colour, viewport, the two matrices,
// glGetError and glGetString. Checks every argument as OpenGL 1.1 does (see GL/gl.h).
//
// Matrices are kept in single precision, as OpenGL implementations commonly keep them; glOrtho's
// arguments are rounded to floats before its matrix is built. The stacks are one deep (no
// glPushMatrix). The texture matrix is kept and used by nothing.
#include <cstdio>
#include <cstring>

#include "webgl_layer.h"

// ---- module state ------------------------------------------------------------------------------

static GLenum error_flag = GL_NO_ERROR;
// True from glBegin to glEnd. glVertex2f drops its vertex when this is false, and glEnd reports an
// error; the state setters below refuse to run while it is true.
static bool inside_begin = false;
// The live state. glEnd copies the whole struct into each new draw command, so later changes here
// leave recorded draws alone. The matrix field is derived: matrix_changed rebuilds it from
// projection and modelview, so neither of those may be written without calling it.
static GlDrawState state = {
    .depth_test = false,
    .blend = false,
    .cull_face = false,
    .depth_function = GL_LESS,
    .blend_source = GL_ONE,
    .blend_destination = GL_ZERO,
    .culled_face = GL_BACK,
    .viewport = {0, 0, -1, -1},  // until glViewport: the drawing buffer's size, as WebGL starts
    .matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
};
// Starts true so that the first draw opens a command of its own; glEnd lowers it after storing the
// state in a new command. A setter that wrote to state without raising it would let the next
// primitive join the previous draw and appear under the old state, and glEnd would go on culling
// with an outdated window transform.
bool gl_state_changed = true;
static float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static float texture[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static GLenum matrix_mode = GL_MODELVIEW;
static float clear_colour[4] = {0, 0, 0, 0};

// ---- functions: errors -------------------------------------------------------------------------

void gl_set_error(GLenum error) {
    if (error_flag == GL_NO_ERROR) error_flag = error;
}

bool gl_inside_begin() { return inside_begin; }
void gl_set_inside_begin(bool inside) { inside_begin = inside; }

bool gl_refused_inside_begin() {
    if (!inside_begin) return false;
    // Callers ask this before they check arguments, so a bad enumerant between glBegin and glEnd
    // reports GL_INVALID_OPERATION, not GL_INVALID_ENUM.
    gl_set_error(GL_INVALID_OPERATION);
    return true;
}

GLenum glGetError() {
    // The error flag is not cleared on this path: a call after glEnd still reads the waiting
    // error.
    if (gl_refused_inside_begin()) return GL_NO_ERROR;  // the call itself is the error
    const GLenum error = error_flag;
    error_flag = GL_NO_ERROR;
    return error;
}

// ---- functions: capabilities and functions -----------------------------------------------------

// Every capability OpenGL 1.1 lets glEnable name.
static bool is_capability(GLenum cap) {
    // Decides only between acceptance and GL_INVALID_ENUM; set_capability picks the few that have
    // an effect. Numbered families are tested as ranges in the default branch.
    switch (cap) {
        case 0x0BC0:  // GL_ALPHA_TEST
        case 0x0D80:  // GL_AUTO_NORMAL
        case GL_BLEND:
        case 0x0BF2:  // GL_COLOR_LOGIC_OP
        case 0x0B57:  // GL_COLOR_MATERIAL
        case GL_CULL_FACE:
        case GL_DEPTH_TEST:
        case 0x0BD0:  // GL_DITHER
        case 0x0B60:  // GL_FOG
        case 0x0BF1:  // GL_INDEX_LOGIC_OP
        case 0x0B50:  // GL_LIGHTING
        case GL_LINE_SMOOTH:
        case 0x0B24:  // GL_LINE_STIPPLE
        case 0x0BA1:  // GL_NORMALIZE
        case GL_POINT_SMOOTH:
        case 0x8037:  // GL_POLYGON_OFFSET_FILL
        case 0x2A02:  // GL_POLYGON_OFFSET_LINE
        case 0x2A01:  // GL_POLYGON_OFFSET_POINT
        case GL_POLYGON_SMOOTH:
        case 0x0B42:  // GL_POLYGON_STIPPLE
        case 0x0C11:  // GL_SCISSOR_TEST
        case 0x0B90:  // GL_STENCIL_TEST
        case 0x0DE0:  // GL_TEXTURE_1D
        case 0x0DE1:  // GL_TEXTURE_2D
        case 0x0C60:  // GL_TEXTURE_GEN_S, _T, _R, _Q
        case 0x0C61:
        case 0x0C62:
        case 0x0C63: return true;
        default:
            return (cap >= 0x3000 && cap <= 0x3005)      // GL_CLIP_PLANE0..5
                   || (cap >= 0x4000 && cap <= 0x4007)   // GL_LIGHT0..7
                   || (cap >= 0x0D90 && cap <= 0x0D98)   // GL_MAP1_*
                   || (cap >= 0x0DB0 && cap <= 0x0DB8);  // GL_MAP2_*
    }
}

static void set_capability(GLenum cap, bool on) {
    if (gl_refused_inside_begin()) return;
    if (!is_capability(cap)) return gl_set_error(GL_INVALID_ENUM);
    // A null pointer marks a capability that is valid but has no effect: no error is set and the
    // current run of primitives is not broken.
    bool* honoured = cap == GL_DEPTH_TEST  ? &state.depth_test
                     : cap == GL_BLEND     ? &state.blend
                     : cap == GL_CULL_FACE ? &state.cull_face
                                           : nullptr;
    // Comparing first keeps draws together: a second glEnable(GL_BLEND) between two squares leaves
    // them in one command.
    if (honoured != nullptr && *honoured != on) {
        *honoured = on;
        gl_state_changed = true;
    }
}

void glEnable(GLenum capability) { set_capability(capability, true); }
void glDisable(GLenum capability) { set_capability(capability, false); }

// The two sides accept different sets: destination colour factors and GL_SRC_ALPHA_SATURATE are
// for the source, source colour factors for the destination. So glBlendFunc(GL_SRC_COLOR, GL_ZERO)
// is refused, while glBlendFunc(GL_ZERO, GL_SRC_COLOR) is accepted.
static bool is_blend_factor(GLenum factor, bool source) {
    switch (factor) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA: return true;
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
        case GL_SRC_ALPHA_SATURATE: return source;
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR: return !source;
        default: return false;
    }
}

void glBlendFunc(GLenum source, GLenum destination) {
    if (gl_refused_inside_begin()) return;
    // Both factors are checked before either is stored, so a refused call cannot leave half a pair
    // behind.
    if (!is_blend_factor(source, true) || !is_blend_factor(destination, false))
        return gl_set_error(GL_INVALID_ENUM);
    state.blend_source = source;
    state.blend_destination = destination;
    // Raised even when the pair is unchanged, so a call between two drawn primitives puts them in
    // separate draws.
    gl_state_changed = true;
}

void glCullFace(GLenum face) {
    if (gl_refused_inside_begin()) return;
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK)
        return gl_set_error(GL_INVALID_ENUM);
    state.culled_face = face;
    gl_state_changed = true;
}

void glDepthFunc(GLenum function) {
    if (gl_refused_inside_begin()) return;
    // The eight functions are consecutive, 0x0200 to 0x0207, so a range test is enough.
    if (function < GL_NEVER || function > GL_ALWAYS) return gl_set_error(GL_INVALID_ENUM);
    state.depth_function = function;
    gl_state_changed = true;
}

static float clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (gl_refused_inside_begin()) return;
    // The clear colour is not part of GlDrawState: glClear copies it into its own command, so
    // changing it need not raise gl_state_changed.
    clear_colour[0] = clamp01(red);
    clear_colour[1] = clamp01(green);
    clear_colour[2] = clamp01(blue);
    clear_colour[3] = clamp01(alpha);
}

const float* gl_clear_colour() { return clear_colour; }

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (gl_refused_inside_begin()) return;
    // Zero sizes are accepted. Refusing negative ones also keeps the initial width of -1 unique as
    // the mark for "not set yet", which page_gl_draw and update_window_transform test.
    if (width < 0 || height < 0) return gl_set_error(GL_INVALID_VALUE);
    state.viewport[0] = x;
    state.viewport[1] = y;
    state.viewport[2] = width;
    state.viewport[3] = height;
    gl_state_changed = true;
}

// ---- functions: matrices -----------------------------------------------------------------------

static float* current_matrix() {
    return matrix_mode == GL_PROJECTION ? projection : matrix_mode == GL_TEXTURE ? texture : modelview;
}

// out = a x b, column-major.
static void multiply(float* out, const float* a, const float* b) {
    // Built apart from out because glOrtho passes the same matrix as out and a; writing in place
    // would overwrite entries that later sums still read.
    float product[16];
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            // Element (row, column) lies at column * 4 + row, so k walks along a row of a and down
            // a column of b.
            for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    }
    std::memcpy(out, product, sizeof product);
}

static void matrix_changed() {
    // No draw reads the texture matrix, so changing it must not split a run.
    if (matrix_mode == GL_TEXTURE) return;
    // Projection stands on the left, so a vertex passes through the model-view matrix first.
    multiply(state.matrix, projection, modelview);
    gl_state_changed = true;
}

void glMatrixMode(GLenum mode) {
    if (gl_refused_inside_begin()) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
        return gl_set_error(GL_INVALID_ENUM);
    matrix_mode = mode;
}

void glLoadIdentity() {
    if (gl_refused_inside_begin()) return;
    static const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(current_matrix(), IDENTITY, sizeof IDENTITY);
    matrix_changed();
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_value,
             GLdouble far_value) {
    if (gl_refused_inside_begin()) return;
    if (left == right || bottom == top || near_value == far_value) return gl_set_error(GL_INVALID_VALUE);
    const float l = static_cast<float>(left), r = static_cast<float>(right);
    const float b = static_cast<float>(bottom), t = static_cast<float>(top);
    const float n = static_cast<float>(near_value), f = static_cast<float>(far_value);
    // Each line of four is a column, the last being the translation. For glOrtho(0, 800, 600, 0,
    // -1, 1) the x scale is 2 / 800 = 0.0025 with offset -1, and the y scale is 2 / -600 with
    // offset 1: (0, 0) lands at (-1, 1), the top left, and (400, 300) at (0, 0).
    const float ortho[16] = {2.0f / (r - l),
                             0,
                             0,
                             0,
                             0,
                             2.0f / (t - b),
                             0,
                             0,
                             0,
                             0,
                             -2.0f / (f - n),
                             0,
                             -(r + l) / (r - l),
                             -(t + b) / (t - b),
                             -(f + n) / (f - n),
                             1};
    float* matrix = current_matrix();
    // Multiplies onto the current matrix, not replacing it: without glLoadIdentity before it,
    // repeated calls compound.
    multiply(matrix, matrix, ortho);
    matrix_changed();
}

const GlDrawState& gl_draw_state() { return state; }

// ---- functions: strings ------------------------------------------------------------------------

const GLubyte* glGetString(GLenum name) {
    if (gl_refused_inside_begin()) return nullptr;
    // Static because the caller receives a pointer into them.
    static char vendor[160], renderer[256], version[160];
    static bool fetched = false;
    if (name != GL_VENDOR && name != GL_RENDERER && name != GL_VERSION && name != GL_EXTENSIONS) {
        gl_set_error(GL_INVALID_ENUM);
        return nullptr;
    }
    // No error is set here, and fetched stays false, so a call made once a context exists still
    // gets the strings.
    if (!gl_context_current()) return nullptr;
    if (!fetched) {
        // Sized so that prefix and text fit the static buffers: for the vendor, 19 characters
        // before, at most 127 of text, a bracket and the terminator make 148 of 160.
        char web_vendor[128], web_renderer[192], web_version[128];
        gl_context_strings(web_vendor, sizeof web_vendor, web_renderer, sizeof web_renderer, web_version,
                           sizeof web_version);
        std::snprintf(vendor, sizeof vendor, "treeview (WebGL by %s)", web_vendor);
        std::snprintf(renderer, sizeof renderer, "WebGL stand-in on %s", web_renderer);
        std::snprintf(version, sizeof version, "1.1 immediate mode on %s", web_version);
        fetched = true;
    }
    const char* text = name == GL_VENDOR     ? vendor
                       : name == GL_RENDERER ? renderer
                       : name == GL_VERSION  ? version
                                             : "";
    return reinterpret_cast<const GLubyte*>(text);
}
