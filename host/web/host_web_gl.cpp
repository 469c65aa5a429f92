// host_web_gl.cpp - the OpenGL mode on the page: a WebGL canvas made current for our OpenGL 1.1
// stand-in (webgl/), and the buffer swap.
//
// The context is WebGL 1 with no multisampling (as the desktop context has none), a depth
// buffer and no alpha; its drawing buffer is kept between frames, so the page goes on showing the
// last frame (and tests can read it) while the program pauses. "Current" means the stand-in finds
// it as Module.treeviewGL. host_present hands the recorded frame to WebGL (glFlush); the browser
// shows it when the program next pauses, which is also when keys arrive. Depends on emscripten's
// runtime and the stand-in's GL/gl.h.
#include <GL/gl.h>
#include <emscripten.h>

#include <cstdio>

#include "host_web.h"

// ---- functions ---------------------------------------------------------------------------------

// clang-format off
// 0: opened; 1: no canvas; 2: no WebGL; 3: a depth buffer of fewer than 16 bits; 4: no 32-bit
// element indices (the stand-in's draws use them; WebGL 1 has them as an extension nearly everywhere).
EM_JS(int, page_open_webgl, (int width, int height), {
    var canvas = document.getElementById('canvas');
    if (!canvas) return 1;
    canvas.width = width;
    canvas.height = height;
    var attributes = {alpha: false, depth: true, stencil: false, antialias: false, premultipliedAlpha: false,
                      preserveDrawingBuffer: true};
    var gl = null;
    try { gl = canvas.getContext('webgl', attributes); } catch (e) { gl = null; }
    if (!gl) return 2;
    if (gl.getParameter(gl.DEPTH_BITS) < 16) return 3;
    if (!gl.getExtension('OES_element_index_uint')) return 4;
    Module.treeviewGL = gl;
    return 0;
});
// clang-format on

bool host_web_open_gl_canvas(int width, int height, char* why, size_t why_size) {
    const int result = page_open_webgl(width, height);
    if (result == 0) return true;
    std::snprintf(why, why_size, "%s",
                  result == 1   ? "the page has no canvas"
                  : result == 2 ? "this browser offers no WebGL (it is switched off or unsupported)"
                  : result == 3 ? "WebGL gives no depth buffer of 16 bits"
                                : "WebGL offers no 32-bit element indices (OES_element_index_uint)");
    return false;
}

void host_present() {
    if (!host.window_open || !host.opengl) return;
    glFlush();
    host_web_frame_shown();
}
