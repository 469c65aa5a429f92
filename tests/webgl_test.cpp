// webgl_test.cpp - our OpenGL 1.1 stand-in for the web pages (webgl/), its recording and its
// errors, natively: the WebGL side (webgl_draw.cpp) is replaced by one that keeps what it was
// handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "gl_driver_workarounds.h"
#include "gl_viewer.h"
#include "webgl_layer.h"

extern "C" const char* webgl_primitive_listing();

// ---- the WebGL side, as the test's ----------------------------------------------------------------

static bool context = true;
static int executions = 0;
static GlRecording executed;

bool gl_context_current() { return context; }

void gl_execute(const GlRecording& recording) {
    executions++;
    executed = recording;
}

void gl_context_strings(char* vendor, int vendor_size, char* renderer, int renderer_size, char* version,
                        int version_size) {
    std::snprintf(vendor, vendor_size, "Mesa");
    std::snprintf(renderer, renderer_size,
                  "llvmpipe (LLVM 15.0.6, 256 bits)");  // what a browser on Mesa may say
    std::snprintf(version, version_size, "WebGL 1.0");
}

// ---- helpers -----------------------------------------------------------------------------------

static void quad(float x, float y, float size, bool close) {
    glBegin(GL_POLYGON);
    glColor3ub(10, 20, 30);
    glVertex2f(x, y);
    glVertex2f(x + size, y);
    glVertex2f(x + size, y - size);
    glVertex2f(x, y - size);
    if (close) glVertex2f(x, y);
    glEnd();
}

// ---- errors ------------------------------------------------------------------------------------

struct ErrorCase {
    const char* call;
    std::function<void()> make;
    GLenum error;
};

TEST(WebGlStandIn, BadArgumentsSetTheErrorsOpenGlSets) {
    const ErrorCase cases[] = {
        {"glEnable(0x1234)", [] { glEnable(0x1234); }, GL_INVALID_ENUM},
        {"glDisable(GL_LESS)", [] { glDisable(GL_LESS); }, GL_INVALID_ENUM},
        {"glBlendFunc(GL_SRC_COLOR, GL_ZERO)", [] { glBlendFunc(GL_SRC_COLOR, GL_ZERO); }, GL_INVALID_ENUM},
        {"glBlendFunc(GL_ONE, GL_DST_COLOR)", [] { glBlendFunc(GL_ONE, GL_DST_COLOR); }, GL_INVALID_ENUM},
        {"glDepthFunc(0x0208)", [] { glDepthFunc(0x0208); }, GL_INVALID_ENUM},
        {"glCullFace(GL_LESS)", [] { glCullFace(GL_LESS); }, GL_INVALID_ENUM},
        {"glMatrixMode(GL_BLEND)", [] { glMatrixMode(GL_BLEND); }, GL_INVALID_ENUM},
        {"glBegin(10)", [] { glBegin(10); }, GL_INVALID_ENUM},
        {"glGetString(0x1234)", [] { EXPECT_EQ(glGetString(0x1234), nullptr); }, GL_INVALID_ENUM},
        {"glViewport(0, 0, -1, 5)", [] { glViewport(0, 0, -1, 5); }, GL_INVALID_VALUE},
        {"glOrtho(1, 1, ...)", [] { glOrtho(1, 1, 0, 1, -1, 1); }, GL_INVALID_VALUE},
        {"glOrtho(..., near = far)", [] { glOrtho(0, 1, 0, 1, 2, 2); }, GL_INVALID_VALUE},
        {"glClear(0x1)", [] { glClear(0x1); }, GL_INVALID_VALUE},
        {"glEnd() without glBegin", [] { glEnd(); }, GL_INVALID_OPERATION},
    };
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const ErrorCase& c : cases) {
        c.make();
        EXPECT_EQ(glGetError(), c.error) << c.call;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
            << c.call << ": read once, the flag is clear";
    }
}

TEST(WebGlStandIn, CallsBetweenBeginAndEndAreRefusedAndChangeNothing) {
    const ErrorCase cases[] = {
        {"glEnable(GL_BLEND)", [] { glEnable(GL_BLEND); }, GL_INVALID_OPERATION},
        {"glDisable(GL_DEPTH_TEST)", [] { glDisable(GL_DEPTH_TEST); }, GL_INVALID_OPERATION},
        {"glBlendFunc", [] { glBlendFunc(GL_ONE, GL_ONE); }, GL_INVALID_OPERATION},
        {"glDepthFunc", [] { glDepthFunc(GL_ALWAYS); }, GL_INVALID_OPERATION},
        {"glCullFace", [] { glCullFace(GL_FRONT); }, GL_INVALID_OPERATION},
        {"glMatrixMode", [] { glMatrixMode(GL_PROJECTION); }, GL_INVALID_OPERATION},
        {"glLoadIdentity", [] { glLoadIdentity(); }, GL_INVALID_OPERATION},
        {"glOrtho", [] { glOrtho(0, 2, 0, 2, -1, 1); }, GL_INVALID_OPERATION},
        {"glViewport", [] { glViewport(1, 2, 3, 4); }, GL_INVALID_OPERATION},
        {"glClearColor", [] { glClearColor(1, 1, 1, 1); }, GL_INVALID_OPERATION},
        {"glClear", [] { glClear(GL_COLOR_BUFFER_BIT); }, GL_INVALID_OPERATION},
        {"glBegin", [] { glBegin(GL_POLYGON); }, GL_INVALID_OPERATION},
        {"glFlush", [] { glFlush(); }, GL_INVALID_OPERATION},
        {"glGetString", [] { EXPECT_EQ(glGetString(GL_VENDOR), nullptr); }, GL_INVALID_OPERATION},
    };
    glClear(GL_COLOR_BUFFER_BIT);
    quad(0, 10, 10, false);
    const GlDrawState before = gl_draw_state();
    const size_t commands = gl_recording.commands.size();
    const int handed = executions;
    for (const ErrorCase& c : cases) {
        glBegin(GL_POLYGON);
        c.make();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
            << c.call << ": glGetError inside is refused too";
        glEnd();
        EXPECT_EQ(glGetError(), c.error) << c.call;
    }
    const GlDrawState after = gl_draw_state();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a refused call changed the state";
    EXPECT_EQ(gl_recording.commands.size(), commands) << "a refused call was recorded";
    EXPECT_EQ(executions, handed) << "a refused glFlush handed the frame over";
}

TEST(WebGlStandIn, TheFirstErrorIsKeptUntilRead) {
    glEnable(0x1234);
    glViewport(0, 0, -1, -1);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- recording ---------------------------------------------------------------------------------

TEST(WebGlStandIn, TheViewersFrameIsOneClearAndOneDrawOfTriangleFans) {
    glFlush();  // whatever an earlier test left recorded
    setup_gl_state(1200, 700);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the viewer's own calls are all valid";
    // The driver table reads our strings: a browser's WebGL on llvmpipe is not llvmpipe's OpenGL
    // (the stand-in has no line smoothing to be slow with), so nothing is changed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))),
              "WebGL stand-in on llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(gl_driver_changes_applied, 0u);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tree(nullptr, 540.0f, 700.0f, 660.0f, 700.0f, 6);
    const int handed = executions;
    glFlush();
    ASSERT_EQ(executions, handed + 1);
    glFlush();  // nothing new recorded: nothing handed over again
    EXPECT_EQ(executions, handed + 1);

    const uint32_t squares = 127;
    ASSERT_EQ(executed.commands.size(), 2u);
    EXPECT_EQ(executed.commands[0].kind, gl_command_clear);
    EXPECT_EQ(executed.commands[0].clear_mask,
              static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    EXPECT_FLOAT_EQ(executed.commands[0].clear_colour[0], 96.0f / 255.0f);
    EXPECT_EQ(executed.commands[0].clear_colour[3], 1.0f);
    const GlCommand& draw = executed.commands[1];
    EXPECT_EQ(draw.kind, gl_command_draw);
    EXPECT_EQ(draw.first, 0u);
    // Five vertices a square, the last repeating the first: a fan of two triangles.
    EXPECT_EQ(draw.count, squares * 6);
    EXPECT_EQ(executed.vertices.size(), squares * 5);
    ASSERT_EQ(executed.primitives.size(), squares);

    // The state the viewer set, as WebGL is to use it.
    EXPECT_TRUE(draw.state.depth_test);
    EXPECT_EQ(draw.state.depth_function, static_cast<GLenum>(GL_LESS));
    EXPECT_TRUE(draw.state.blend);
    EXPECT_EQ(draw.state.blend_source, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(draw.state.blend_destination, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(draw.state.cull_face);
    EXPECT_EQ(draw.state.culled_face, static_cast<GLenum>(GL_BACK));
    const GLint viewport[4] = {0, 0, 1200, 700};
    EXPECT_EQ(std::memcmp(draw.state.viewport, viewport, sizeof viewport), 0);
    // The pixel projection: (0, 0) is the top-left corner, (1200, 700) the bottom-right, z = 0 the middle.
    const float* m = draw.state.matrix;
    const auto clip = [m](float x, float y, int row) { return m[row] * x + m[4 + row] * y + m[12 + row]; };
    EXPECT_FLOAT_EQ(clip(0, 0, 0), -1.0f);
    EXPECT_FLOAT_EQ(clip(0, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(clip(1200, 700, 0), 1.0f);
    EXPECT_FLOAT_EQ(clip(1200, 700, 1), -1.0f);
    EXPECT_FLOAT_EQ(clip(600, 350, 2), 0.0f);

    // Each square's four corners kept once, its closing vertex left out: 4 a square.
    EXPECT_EQ(executed.triangles.size(), squares * 4);
    // The trunk square: its corners as sent, its fan (P1 P2 P3, P1 P3 P4), its colour.
    const float fan[6][2] = {{540, 700}, {660, 700}, {660, 580}, {540, 700}, {660, 580}, {540, 580}};
    for (int i = 0; i < 6; i++) {
        const GlVertex* t = executed.triangles.data() + executed.indices[i];
        EXPECT_EQ(t->x, fan[i][0]) << "vertex " << i;
        EXPECT_EQ(t->y, fan[i][1]) << "vertex " << i;
        EXPECT_EQ(t->rgba[0], 64);  // depth 6
        EXPECT_EQ(t->rgba[1], 153);
        EXPECT_EQ(t->rgba[3], 255);
    }
    const std::string listing = webgl_primitive_listing();
    EXPECT_EQ(listing.substr(0, listing.find('\n')),
              "9 409900 5 44070000 442F0000 44250000 442F0000 44250000 44110000 44070000 44110000 44070000 "
              "442F0000");
}

TEST(WebGlStandIn, AStateChangeBetweenPrimitivesStartsAnotherDraw) {
    glFlush();
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    quad(0, 10, 10, true);
    quad(20, 10, 10, true);
    glEnable(GL_POLYGON_SMOOTH);  // accepted, no effect: no new draw
    quad(40, 10, 10, true);
    glDisable(GL_DEPTH_TEST);
    quad(60, 10, 10, true);
    glFlush();
    ASSERT_EQ(executed.commands.size(), 3u);
    EXPECT_EQ(executed.commands[1].count, 18u);
    EXPECT_TRUE(executed.commands[1].state.depth_test);
    EXPECT_EQ(executed.commands[2].first, 18u);
    EXPECT_EQ(executed.commands[2].count, 6u);
    EXPECT_FALSE(executed.commands[2].state.depth_test);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A rectangle from (left, bottom) to (right, top), as the viewer gives its squares (closed).
static void rectangle(float left, float bottom, float right, float top) {
    glBegin(GL_POLYGON);
    glColor3ub(10, 20, 30);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glVertex2f(left, bottom);
    glEnd();
}

struct CentreCase {
    const char* what;
    float left, bottom, right, top;  // window pixels: the projection maps them 1:1
    bool drawn;
};

// Fragments lie at pixel centres (whole numbers + 0.5): a primitive whose box holds none draws
// nothing and is left out of the draw, though the listing still has it. Anything near a centre
// (within the renderer's snapping) is kept.
TEST(WebGlStandIn, PrimitivesCoveringNoPixelCentreAreLeftOutOfTheDrawOnly) {
    const CentreCase cases[] = {
        {"a speck between centres", 10.65f, 10.65f, 10.85f, 10.85f, false},
        {"a speck over a centre", 10.3f, 10.3f, 10.6f, 10.6f, true},
        {"a speck a hair off a centre", 10.56f, 10.56f, 10.85f, 10.85f, true},
        {"a sliver across columns, between rows", 10.0f, 10.65f, 13.0f, 10.85f, false},
        {"a sliver across rows, between columns", 10.65f, 10.0f, 10.85f, 13.0f, false},
        {"a sliver over a row of centres", 10.0f, 10.4f, 13.0f, 10.6f, true},
        {"a square", 100.0f, 100.0f, 120.0f, 120.0f, true},
        {"a square of no size", 10.5f, 10.5f, 10.5f, 10.5f, true},  // on a centre: kept, to be safe
    };
    glViewport(0, 0, 1200, 700);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1200, 0, 700, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.what);
        glFlush();
        glClear(GL_COLOR_BUFFER_BIT);
        rectangle(c.left, c.bottom, c.right, c.top);
        glFlush();
        ASSERT_EQ(executed.primitives.size(), 1u) << "the listing has every primitive";
        EXPECT_EQ(executed.indices.size(), c.drawn ? 6u : 0u);
        EXPECT_EQ(executed.triangles.size(), c.drawn ? 4u : 0u);
    }
    // Through the whole matrix: scaled up by the model-view, a speck covers a centre.
    glFlush();
    glClear(GL_COLOR_BUFFER_BIT);
    glOrtho(-0.25, 0.25, -0.25, 0.25, -1, 1);  // the model-view matrix scales by 4
    rectangle(2.6625f, 2.6625f, 2.7125f, 2.7125f);  // (10.65, 10.65) to (10.85, 10.85): nothing
    rectangle(2.7f, 2.7f, 2.9f, 2.9f);              // no centre unscaled; (10.8, 10.8) to (11.6, 11.6)
    glFlush();
    EXPECT_EQ(executed.primitives.size(), 2u);
    EXPECT_EQ(executed.indices.size(), 6u);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

static bool same_state(const GlDrawState& a, const GlDrawState& b) {
    return a.depth_test == b.depth_test && a.blend == b.blend && a.cull_face == b.cull_face &&
           a.depth_function == b.depth_function && a.blend_source == b.blend_source &&
           a.blend_destination == b.blend_destination && a.culled_face == b.culled_face &&
           std::memcmp(a.viewport, b.viewport, sizeof a.viewport) == 0 &&
           std::memcmp(a.matrix, b.matrix, sizeof a.matrix) == 0;
}

struct SetterCase {
    const char* call;
    std::function<void()> set;
    bool splits;  // it changes what the draw depends on
};

// Every call that changes the state a draw depends on, between two primitives: two draws, each
// with the state it was recorded under. Calls that change nothing a draw reads: one draw.
TEST(WebGlStandIn, EveryStateSetterBetweenPrimitivesSplitsTheDraw) {
    const SetterCase cases[] = {
        {"glEnable(GL_DEPTH_TEST)", [] { glEnable(GL_DEPTH_TEST); }, true},
        {"glEnable(GL_BLEND)", [] { glEnable(GL_BLEND); }, true},
        {"glEnable(GL_CULL_FACE)", [] { glEnable(GL_CULL_FACE); }, true},
        {"glDisable(GL_DEPTH_TEST)", [] { glDisable(GL_DEPTH_TEST); }, true},
        {"glDisable(GL_BLEND)", [] { glDisable(GL_BLEND); }, true},
        {"glDisable(GL_CULL_FACE)", [] { glDisable(GL_CULL_FACE); }, true},
        {"glBlendFunc", [] { glBlendFunc(GL_ONE, GL_ONE); }, true},
        {"glCullFace", [] { glCullFace(GL_FRONT); }, true},
        {"glDepthFunc", [] { glDepthFunc(GL_ALWAYS); }, true},
        {"glViewport", [] { glViewport(1, 2, 30, 40); }, true},
        {"glLoadIdentity (model-view)", [] { glLoadIdentity(); }, true},
        {"glOrtho (model-view)", [] { glOrtho(0, 4, 0, 4, -1, 1); }, true},
        {"glLoadIdentity (projection)",
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
         },
         true},
        {"glOrtho (projection)",
         [] {
             glMatrixMode(GL_PROJECTION);
             glOrtho(0, 4, 0, 4, -1, 1);
         },
         true},
        {"glClearColor", [] { glClearColor(1, 0, 0, 1); }, false},
        {"glEnable(GL_POLYGON_SMOOTH)", [] { glEnable(GL_POLYGON_SMOOTH); }, false},
        {"glMatrixMode", [] { glMatrixMode(GL_PROJECTION); }, false},
        {"glOrtho (texture)",
         [] {
             glMatrixMode(GL_TEXTURE);
             glOrtho(0, 4, 0, 4, -1, 1);
         },
         false},
    };
    for (const SetterCase& c : cases) {
        // A known state that every setter above changes: the switches as the call does not leave
        // them, both matrices not the identity.
        const bool enabling = std::strncmp(c.call, "glEnable", 8) == 0;
        for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE}) enabling ? glDisable(cap) : glEnable(cap);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glCullFace(GL_BACK);
        glDepthFunc(GL_LESS);
        glViewport(0, 0, 100, 100);
        for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
            glOrtho(0, 2, 0, 2, -1, 1);
        }
        glFlush();
        glClear(GL_COLOR_BUFFER_BIT);
        quad(0, 10, 10, true);
        const GlDrawState before = gl_draw_state();
        c.set();
        const GlDrawState after = gl_draw_state();
        quad(20, 10, 10, true);
        glFlush();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.call;
        if (!c.splits) {
            ASSERT_EQ(executed.commands.size(), 2u) << c.call << ": changes nothing a draw reads";
            EXPECT_EQ(executed.commands[1].count, 12u) << c.call;
            continue;
        }
        EXPECT_FALSE(same_state(before, after)) << c.call << ": the case changes nothing";
        ASSERT_EQ(executed.commands.size(), 3u) << c.call << " did not start another draw";
        EXPECT_TRUE(same_state(executed.commands[1].state, before)) << c.call;
        EXPECT_TRUE(same_state(executed.commands[2].state, after)) << c.call;
        EXPECT_EQ(executed.commands[2].first, 6u) << c.call;
    }
    glMatrixMode(GL_MODELVIEW);
}

// A frame with nothing for WebGL (only points, lines, polygons of no area) still ends at glFlush:
// the next frame starts a recording of its own, so 10,000 such frames keep one frame's vertices.
TEST(WebGlStandIn, AFrameWithNothingToDrawStillEndsTheRecording) {
    glFlush();
    const int handed = executions;
    size_t capacity = 0;
    for (int frame = 0; frame < 10000; frame++) {
        glBegin(frame % 2 == 0 ? GL_LINES : GL_POINTS);
        for (int i = 0; i < 4; i++) glVertex2f(static_cast<float>(frame), static_cast<float>(i));
        glEnd();
        glBegin(GL_POLYGON);
        glVertex2f(0, 0);
        glVertex2f(1, 1);
        glEnd();
        glFlush();
        if (frame == 1) capacity = gl_recording.vertices.capacity();
    }
    EXPECT_EQ(executions, handed) << "nothing to draw, nothing handed over";
    EXPECT_EQ(gl_recording.vertices.size(), 6u);
    EXPECT_EQ(gl_recording.primitives.size(), 2u);
    EXPECT_EQ(gl_recording.vertices.capacity(), capacity) << "storage grew past one frame";
    // The listing is the last frame's: its points, then its two-vertex polygon.
    const std::string listing = webgl_primitive_listing();
    EXPECT_EQ(listing.substr(0, listing.find(' ')), "0");
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2);
    EXPECT_EQ(gl_recording.vertices[0].x, 9999.0f);
    // A frame that draws after them has only its own primitives.
    glClear(GL_COLOR_BUFFER_BIT);
    quad(0, 10, 10, true);
    glFlush();
    EXPECT_EQ(executions, handed + 1);
    EXPECT_EQ(executed.vertices.size(), 5u);
    EXPECT_EQ(executed.primitives.size(), 1u);
}

struct ModeCase {
    GLenum mode;
    int vertices;
    int triangles;
};

TEST(WebGlStandIn, EachFilledModeBecomesItsTriangles) {
    const ModeCase cases[] = {
        {GL_POLYGON, 5, 3},        {GL_POLYGON, 2, 0},   {GL_TRIANGLE_FAN, 6, 4}, {GL_TRIANGLES, 7, 2},
        {GL_TRIANGLE_STRIP, 5, 3}, {GL_QUADS, 9, 4},     {GL_QUAD_STRIP, 6, 4},   {GL_LINES, 4, 0},
        {GL_POINTS, 3, 0},         {GL_LINE_LOOP, 4, 0},
    };
    for (const ModeCase& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(c.mode);
        for (int i = 0; i < c.vertices; i++) glVertex2f(static_cast<float>(i), static_cast<float>(i * i));
        glEnd();
        glVertex2f(1, 1);  // outside glBegin/glEnd: dropped
        glFlush();
        EXPECT_EQ(executed.indices.size(), static_cast<size_t>(c.triangles * 3)) << "mode " << c.mode;
        for (uint32_t index : executed.indices) EXPECT_LT(index, executed.triangles.size()) << "mode " << c.mode;
        EXPECT_EQ(executed.vertices.size(), static_cast<size_t>(c.vertices)) << "mode " << c.mode;
    }
    // A strip's every other triangle turned round keeps one facing: 0 1 2, 2 1 3, 2 3 4.
    const uint32_t strip[9] = {0, 1, 2, 2, 1, 3, 2, 3, 4};
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 5; i++) glVertex2f(static_cast<float>(i), 0);
    glEnd();
    glFlush();
    ASSERT_EQ(executed.indices.size(), 9u);
    for (int i = 0; i < 9; i++) EXPECT_EQ(executed.triangles[executed.indices[i]].x, static_cast<float>(strip[i])) << i;
}

TEST(WebGlStandIn, WithoutAContextStringsAreNullAndNothingIsDrawn) {
    context = false;
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context = true;
}
