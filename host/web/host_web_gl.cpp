// host_web_gl.cpp - the OpenGL mode on the page: a WebGL canvas made current for our OpenGL 1.1
// stand-in (webgl/), and the buffer swap.
//
// The context is WebGL 1 with no multisampling (as the desktop context has none), a depth
// buffer and no alpha; its drawing buffer is kept between frames, so the page goes on showing the
// last frame (and tests can read it) while the program pauses. "Current" means the stand-in finds
// it as Module.treeviewGL. host_present hands the recorded frame to WebGL (glFlush); the browser
// shows it when the program next pauses, which is also when keys arrive. Depends on emscripten's
// runtime and the stand-in's GL/gl.h.
//
// A lost context (a GPU process crash, a driver reset, the browser dropping the oldest of too
// many contexts, a phone evicting the tab) is waited for: the loss is answered with
// preventDefault (else the browser never gives it back), the page says so over the canvas, and
// host_present draws and counts nothing until it is back (a key pressed meanwhile is let through,
// so Escape still ends the program). Once back, the stand-in makes its program and buffers again
// and the frames go on where they were; a held frame is drawn again.
#include <GL/gl.h>
#include <emscripten.h>

#include <cstdio>

#include "host_web.h"

// ---- functions ---------------------------------------------------------------------------------

// clang-format off
// 0: opened; 1: no canvas; 2: no WebGL; 3: a depth buffer of fewer than 16 bits; 4: no 32-bit
// element indices (the stand-in's draws use them; WebGL 1 has them as an extension nearly everywhere).
EM_JS(int, page_open_webgl, (int width, int height, const char* program_name), {
    var program = UTF8ToString(program_name);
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
    window.treeviewContextLost = false;
    canvas.addEventListener('webglcontextlost', function(event) {
        event.preventDefault();  // asks for it back
        window.treeviewContextLost = true;
        if (window.treeviewNotice)
            window.treeviewNotice(program + ': the WebGL context was lost; waiting for it to come back');
    });
    canvas.addEventListener('webglcontextrestored', function() {
        Module.treeviewGLParts = null;  // the stand-in's program and buffers went with the old one
        gl.getExtension('OES_element_index_uint');
        Module.treeviewGLRestored = true;
    });
    return 0;
});

EM_JS(int, page_gl_lost, (), { return Module.treeviewGL && Module.treeviewGL.isContextLost() ? 1 : 0; });

// After a restore, once: says the context is back (the notice goes, window.treeviewContextLost
// turns false when its frame has been drawn again).
EM_JS(int, page_gl_take_restored, (), {
    if (!Module.treeviewGLRestored) return 0;
    Module.treeviewGLRestored = false;
    return 1;
});

EM_JS(void, page_gl_back, (), {
    window.treeviewContextLost = false;
    if (window.treeviewNotice) window.treeviewNotice("");
});
// clang-format on

// While a held frame waits: a context back after a loss gets the frame again.
static void redraw_if_restored() {
    if (!page_gl_take_restored()) return;
    webgl_redraw_restored();
    page_gl_back();
}

bool host_web_open_gl_canvas(int width, int height, char* why, size_t why_size) {
    const int result = page_open_webgl(width, height, host.program_name);
    if (result == 0) return true;
    std::snprintf(why, why_size, "%s",
                  result == 1   ? "the page has no canvas"
                  : result == 2 ? "this browser offers no WebGL (it is switched off or unsupported); "
                                "treeview_gdi.html, beside this page, runs without it"
                  : result == 3 ? "WebGL gives no depth buffer of 16 bits"
                                : "WebGL offers no 32-bit element indices (OES_element_index_uint)");
    return false;
}

void host_present() {
    if (!host.window_open || !host.opengl) return;
    host.while_held = redraw_if_restored;  // here, not at the opening: the GDI page links none of it
    const uint64_t presses = host.key_presses;
    while (page_gl_lost() && host.key_presses == presses) emscripten_sleep(50);
    if (page_gl_take_restored()) page_gl_back();  // this frame is the first on the new context
    glFlush();  // on a lost context WebGL draws nothing, but the recording ends here all the same
    if (page_gl_lost()) return;  // a key to read meanwhile: the frame is not counted
    host_web_frame_shown();
}
