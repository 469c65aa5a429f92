// webgl_draw.cpp - the WebGL side of the stand-in: one shader program that transforms 2D vertices
// by the recorded matrix and colours them with their own colour, one vertex buffer and one index
// buffer (their storage kept) filled from the recording at every hand-over, the indices only when
// they differ from the last ones sent (a steady frame's never do), and for each recorded command a
// clear or one drawElements(TRIANGLES) of 32-bit indices (OES_element_index_uint, which the host
// asks for) under that command's state. The context is the host's (Module.treeviewGL).
//
// WebGL has no smoothing of polygon or line edges, so none is asked for; the context has no
// multisampling. Clearing the stencil or accumulation buffer does nothing (there is none).
// Depends on emscripten's runtime (EM_JS).
#include <emscripten.h>

#include <cstring>

#include "webgl_layer.h"

// ---- module state ------------------------------------------------------------------------------

static std::vector<uint32_t> sent_indices;  // what the index buffer holds

// ---- functions: the page's WebGL ---------------------------------------------------------------

// clang-format off
EM_JS(int, page_gl_current, (), { return Module.treeviewGL ? 1 : 0; });

// The program and buffers, made once per context: 1 when made now (the buffers are empty).
EM_JS(int, page_gl_prepare, (), {
    var gl = Module.treeviewGL;
    if (Module.treeviewGLParts && Module.treeviewGLParts.gl === gl) return 0;
    var compile = function(type, source) {
        var shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) console.error(gl.getShaderInfoLog(shader));
        return shader;
    };
    var program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER,
        'uniform mat4 matrix; attribute vec2 position; attribute vec4 colour; varying vec4 shade;' +
        'void main() { gl_Position = matrix * vec4(position, 0.0, 1.0); shade = colour; }'));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER,
        '#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n' +
        'varying vec4 shade; void main() { gl_FragColor = shade; }'));
    gl.bindAttribLocation(program, 0, 'position');
    gl.bindAttribLocation(program, 1, 'colour');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) console.error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    var buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 12, 0);
    gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 12, 8);
    gl.getExtension('OES_element_index_uint');
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
    Module.treeviewGLParts = {gl: gl, matrix: gl.getUniformLocation(program, 'matrix'), size: 0, index_size: 0};
    return 1;
});

// The vertex (element 0) or index (element 1) buffer filled with bytes from data; its storage is
// kept and grown, not made anew each frame.
EM_JS(void, page_gl_fill_buffer, (int element, const void* data, int bytes), {
    var gl = Module.treeviewGL;
    var parts = Module.treeviewGLParts;
    var target = element ? gl.ELEMENT_ARRAY_BUFFER : gl.ARRAY_BUFFER;
    var size = element ? 'index_size' : 'size';
    if (bytes > parts[size]) {
        parts[size] = Math.max(bytes, parts[size] * 2);
        gl.bufferData(target, parts[size], element ? gl.STATIC_DRAW : gl.STREAM_DRAW);
    }
    gl.bufferSubData(target, 0, HEAPU8.subarray(data, data + bytes));
});

EM_JS(void, page_gl_clear, (int mask, float red, float green, float blue, float alpha), {
    var gl = Module.treeviewGL;
    gl.clearColor(red, green, blue, alpha);
    gl.clear(mask & (gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT | gl.STENCIL_BUFFER_BIT));
});

EM_JS(void, page_gl_draw, (int depth_test, int depth_function, int blend, int blend_source,
                           int blend_destination, int cull_face, int culled_face, const int* viewport,
                           const float* matrix, int first, int count), {
    var gl = Module.treeviewGL;
    var parts = Module.treeviewGLParts;
    if (depth_test) gl.enable(gl.DEPTH_TEST); else gl.disable(gl.DEPTH_TEST);
    gl.depthFunc(depth_function);
    if (blend) gl.enable(gl.BLEND); else gl.disable(gl.BLEND);
    gl.blendFunc(blend_source, blend_destination);
    if (cull_face) gl.enable(gl.CULL_FACE); else gl.disable(gl.CULL_FACE);
    gl.cullFace(culled_face);
    var v = viewport >> 2;
    if (HEAP32[v + 2] >= 0) gl.viewport(HEAP32[v], HEAP32[v + 1], HEAP32[v + 2], HEAP32[v + 3]);
    else gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.uniformMatrix4fv(parts.matrix, false, HEAPF32.subarray(matrix >> 2, (matrix >> 2) + 16));
    gl.drawElements(gl.TRIANGLES, count, gl.UNSIGNED_INT, first * 4);
});

EM_JS(void, page_gl_strings, (char* vendor, int vendor_size, char* renderer, int renderer_size, char* version,
                              int version_size), {
    var gl = Module.treeviewGL;
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var named = function(masked, unmasked) {
        var text = info ? gl.getParameter(unmasked) : null;
        return text || gl.getParameter(masked) || "";
    };
    stringToUTF8(named(gl.VENDOR, info ? info.UNMASKED_VENDOR_WEBGL : 0), vendor, vendor_size);
    stringToUTF8(named(gl.RENDERER, info ? info.UNMASKED_RENDERER_WEBGL : 0), renderer, renderer_size);
    stringToUTF8(gl.getParameter(gl.VERSION) || "", version, version_size);
});
// clang-format on

// ---- functions ---------------------------------------------------------------------------------

// Every colour recorded is opaque (glColor3ub): blending that keeps an opaque source whole and
// then drops the destination is a plain copy, the same to the bit, and is drawn as one without
// blending (a software renderer reads the frame back for every blended pixel).
static bool blending_copies(const GlDrawState& s) {
    const bool source_whole = s.blend_source == GL_ONE || s.blend_source == GL_SRC_ALPHA;
    const bool destination_dropped = s.blend_destination == GL_ZERO || s.blend_destination == GL_ONE_MINUS_SRC_ALPHA;
    return source_whole && destination_dropped;
}

bool gl_context_current() { return page_gl_current() != 0; }

void gl_context_strings(char* vendor, int vendor_size, char* renderer, int renderer_size, char* version,
                        int version_size) {
    page_gl_strings(vendor, vendor_size, renderer, renderer_size, version, version_size);
}

void gl_execute(const GlRecording& recording) {
    if (!gl_context_current()) return;
    if (page_gl_prepare()) sent_indices.clear();
    if (!recording.triangles.empty())
        page_gl_fill_buffer(0, recording.triangles.data(),
                            static_cast<int>(recording.triangles.size() * sizeof(GlVertex)));
    const std::vector<uint32_t>& indices = recording.indices;
    const bool same = indices.empty() || (indices.size() <= sent_indices.size() &&
                      std::memcmp(indices.data(), sent_indices.data(), indices.size() * sizeof(uint32_t)) == 0);
    if (!same) {
        page_gl_fill_buffer(1, indices.data(), static_cast<int>(indices.size() * sizeof(uint32_t)));
        sent_indices = indices;  // storage kept: no allocation once as large as the largest frame
    }
    for (const GlCommand& c : recording.commands) {
        if (c.kind == gl_command_clear) {
            page_gl_clear(static_cast<int>(c.clear_mask), c.clear_colour[0], c.clear_colour[1],
                          c.clear_colour[2], c.clear_colour[3]);
            continue;
        }
        const GlDrawState& s = c.state;
        page_gl_draw(s.depth_test, static_cast<int>(s.depth_function), s.blend && !blending_copies(s),
                     static_cast<int>(s.blend_source), static_cast<int>(s.blend_destination), s.cull_face,
                     static_cast<int>(s.culled_face), s.viewport, s.matrix, static_cast<int>(c.first),
                     static_cast<int>(c.count));
    }
}

void webgl_redraw_restored() {
    if (gl_recording.flushed && !gl_recording.commands.empty()) gl_execute(gl_recording);
}
