// GL/gl.h - our stand-in for the OpenGL 1.1 immediate-mode calls the viewer makes, on WebGL (in
// a web page built with emscripten), as the GDI layer stands in for GDI on Linux: the viewer's
// source builds unchanged against it. Only the web build puts this folder on the include path.
//
// The calls are recorded and drawn once a frame: glFlush, glFinish and the host's buffer swap
// hand the recording to WebGL, each filled primitive as triangles (polygons as triangle fans) in
// one draw for every run of primitives with the same state (one draw a frame for the viewer).
// Honoured where WebGL has it: depth test and function, blending and its function, back-face
// culling and the culled face, the viewport, the projection and model-view matrices, the clear
// colour. Accepted but without effect: GL_LINE_SMOOTH, GL_POLYGON_SMOOTH and GL_POINT_SMOOTH
// (WebGL has no smoothing of primitives' edges; the edges come out as without smoothing) and the
// other capabilities OpenGL 1.1 names; GL_POINTS and the line modes are accepted and not drawn.
// Vertices are 2D (z = 0, w = 1), as glVertex2f gives them.
//
// Errors as OpenGL reports them: a bad enumerant sets GL_INVALID_ENUM, a bad value
// GL_INVALID_VALUE, any call but glVertex/glColor/glEnd between glBegin and glEnd (and glEnd
// without glBegin) GL_INVALID_OPERATION; the call then changes nothing. The first error is kept
// until glGetError reads it. glGetString gives the stand-in's own strings, naming the browser's
// WebGL renderer; without a WebGL context it gives NULL. Single-threaded.
#pragma once

#include <cstdint>

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef int GLsizei;
typedef unsigned char GLubyte;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;

#define GL_NO_ERROR 0
#define GL_INVALID_ENUM 0x0500
#define GL_INVALID_VALUE 0x0501
#define GL_INVALID_OPERATION 0x0502

#define GL_POINTS 0x0000
#define GL_LINES 0x0001
#define GL_LINE_LOOP 0x0002
#define GL_LINE_STRIP 0x0003
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_STRIP 0x0005
#define GL_TRIANGLE_FAN 0x0006
#define GL_QUADS 0x0007
#define GL_QUAD_STRIP 0x0008
#define GL_POLYGON 0x0009

#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_TEXTURE 0x1702

#define GL_POINT_SMOOTH 0x0B10
#define GL_LINE_SMOOTH 0x0B20
#define GL_POLYGON_SMOOTH 0x0B41
#define GL_CULL_FACE 0x0B44
#define GL_DEPTH_TEST 0x0B71
#define GL_BLEND 0x0BE2

#define GL_ZERO 0
#define GL_ONE 1
#define GL_SRC_COLOR 0x0300
#define GL_ONE_MINUS_SRC_COLOR 0x0301
#define GL_SRC_ALPHA 0x0302
#define GL_ONE_MINUS_SRC_ALPHA 0x0303
#define GL_DST_ALPHA 0x0304
#define GL_ONE_MINUS_DST_ALPHA 0x0305
#define GL_DST_COLOR 0x0306
#define GL_ONE_MINUS_DST_COLOR 0x0307
#define GL_SRC_ALPHA_SATURATE 0x0308

#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_FRONT_AND_BACK 0x0408

#define GL_NEVER 0x0200
#define GL_LESS 0x0201
#define GL_EQUAL 0x0202
#define GL_LEQUAL 0x0203
#define GL_GREATER 0x0204
#define GL_NOTEQUAL 0x0205
#define GL_GEQUAL 0x0206
#define GL_ALWAYS 0x0207

#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_ACCUM_BUFFER_BIT 0x00000200
#define GL_STENCIL_BUFFER_BIT 0x00000400
#define GL_COLOR_BUFFER_BIT 0x00004000

#define GL_VENDOR 0x1F00
#define GL_RENDERER 0x1F01
#define GL_VERSION 0x1F02
#define GL_EXTENSIONS 0x1F03

// C linkage, as OpenGL's own: code built against a system's GL/gl.h links to these too.
extern "C" {
void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_value,
             GLdouble far_value);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glEnable(GLenum capability);
void glDisable(GLenum capability);
void glBlendFunc(GLenum source, GLenum destination);
void glCullFace(GLenum face);
void glDepthFunc(GLenum function);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClear(GLbitfield mask);
void glBegin(GLenum mode);
void glColor3ub(GLubyte red, GLubyte green, GLubyte blue);
void glVertex2f(GLfloat x, GLfloat y);
void glEnd();
void glFlush();
void glFinish();
GLenum glGetError();
const GLubyte* glGetString(GLenum name);
}

// The stand-in's own, for the host (not OpenGL): after a lost WebGL context has come back, makes
// its program and buffers again and draws the last frame handed over once more.
void webgl_redraw_restored();
