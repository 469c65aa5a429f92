// treeview_snapshot - one frame of either viewer on demand, without a window:
//
//   treeview_snapshot gl|gdi FRAME OUT.png     the frame as that viewer draws it, 8-bit RGB PNG
//                                              (OUT.png "-": to standard output)
//   treeview_snapshot --squares gl|gdi FRAME   the frame's squares in emit order, one a line:
//                                              "d x1 y1 x2 y2 x3 y3 x4 y4", shortest decimals
//   treeview_snapshot --help | --version
//
// Frame 1 is the first after start; the sway clock is where FRAME - 1 whole frames of the viewer's
// additions bring it (computed in a few steps per binade, bit for bit the same). Status 2 for bad arguments
// or an unwritable output, 1 when drawing fails (no OpenGL context among it); no partial file is ever left.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gdi_viewer.h"
#include "gl_viewer.h"
#if !defined(_WIN32)
#include "host_descriptors.h"
#endif
#include "snapshot_io.h"

namespace {

constexpr int MAX_FRAME = 1000000;
constexpr const char* USAGE =
    "usage: treeview_snapshot gl|gdi FRAME OUT.png\n"
    "       treeview_snapshot --squares gl|gdi FRAME\n"
    "       treeview_snapshot --help | --version\n"
    "FRAME is a whole number from 1 to 1000000; OUT.png '-' is standard output.\n";

enum Viewer { viewer_gl, viewer_gdi };

[[noreturn]] void fail(int status, bool usage, const char* format, const char* detail) {
    std::fprintf(stderr, "treeview_snapshot: ");
    std::fprintf(stderr, format, detail);
    std::fprintf(stderr, "\n");
    if (usage) std::fputs(USAGE, stderr);
    std::exit(status);
}

Viewer parse_viewer(const char* text) {
    if (std::strcmp(text, "gl") == 0) return viewer_gl;
    if (std::strcmp(text, "gdi") == 0) return viewer_gdi;
    fail(2, true, "unknown viewer '%s' (gl or gdi)", text);
}

int parse_frame(const char* text) {
    int frame = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, frame);
    if (text[0] < '0' || text[0] > '9' || error != std::errc() || at != end || frame < 1 ||
        frame > MAX_FRAME) {
        fail(2, true, "FRAME '%s' is not a whole number from 1 to 1000000", text);
    }
    return frame;
}

// The clock as the viewer has it when it starts frame `frame`: every earlier generator call added
// one step (sway_clock_after_frames gives that sum at once, bit for bit).
void advance_clock(const TreeVariant& variant, int frame) {
    sway_clock = sway_clock_after_frames(variant, variant.clock_start, static_cast<uint32_t>(frame - 1));
}

// ---- --squares ---------------------------------------------------------------------------------

struct SquareWriter {
    char buffer[1 << 16];
    size_t used;
};

SquareWriter writer;

void put_number(float value) {
    writer.buffer[writer.used++] = ' ';
    const auto [end, error] =
        std::to_chars(writer.buffer + writer.used, writer.buffer + sizeof writer.buffer, value);
    (void)error;
    writer.used = static_cast<size_t>(end - writer.buffer);
}

void write_square(void*, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    if (writer.used > sizeof writer.buffer - 256) {
        std::fwrite(writer.buffer, 1, writer.used, stdout);
        writer.used = 0;
    }
    writer.used += static_cast<size_t>(std::snprintf(writer.buffer + writer.used, 8, "%u", depth));
    for (const Point& p : {p1, p2, p3, p4}) {
        put_number(p.x);
        put_number(p.y);
    }
    writer.buffer[writer.used++] = '\n';
}

int print_squares(Viewer viewer, int frame) {
    const TreeVariant& variant = viewer == viewer_gl ? OPENGL_TREE_VARIANT : GDI_TREE_VARIANT;
    advance_clock(variant, frame);
    if (viewer == viewer_gl) {
        generate_tree<OPENGL_TREE_VARIANT, write_square>(static_cast<void*>(nullptr), variant.base_start.x,
                                                         variant.base_start.y, variant.base_end.x,
                                                         variant.base_end.y, variant.depth);
    } else {
        generate_tree<GDI_TREE_VARIANT, write_square>(static_cast<void*>(nullptr), variant.base_start.x,
                                                      variant.base_start.y, variant.base_end.x,
                                                      variant.base_end.y, variant.depth);
    }
    std::fwrite(writer.buffer, 1, writer.used, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail(1, false, "cannot write the squares: %s", std::strerror(errno));
    return 0;
}

// ---- pictures ----------------------------------------------------------------------------------

bool draw_gl(int frame, std::vector<uint8_t>* rgb, char* why, size_t why_size) {
    if (!offscreen_gl_open(OPENGL_WINDOW_WIDTH, OPENGL_WINDOW_HEIGHT, why, why_size)) return false;
    setup_gl_state(OPENGL_WINDOW_WIDTH, OPENGL_WINDOW_HEIGHT);
    advance_clock(OPENGL_TREE_VARIANT, frame);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tree(static_cast<void*>(nullptr), OPENGL_TREE_VARIANT.base_start.x, OPENGL_TREE_VARIANT.base_start.y,
              OPENGL_TREE_VARIANT.base_end.x, OPENGL_TREE_VARIANT.base_end.y, OPENGL_TREE_DEPTH);
    glFinish();
    std::vector<uint8_t> bottom_up(static_cast<size_t>(OPENGL_WINDOW_WIDTH) * OPENGL_WINDOW_HEIGHT * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, OPENGL_WINDOW_WIDTH, OPENGL_WINDOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    const GLenum error = glGetError();
    offscreen_gl_close();
    if (error != GL_NO_ERROR) {
        std::snprintf(why, why_size, "OpenGL error 0x%x while drawing", error);
        return false;
    }
    const size_t row = static_cast<size_t>(OPENGL_WINDOW_WIDTH) * 3;
    rgb->resize(bottom_up.size());
    for (int y = 0; y < OPENGL_WINDOW_HEIGHT; y++) {
        std::memcpy(rgb->data() + static_cast<size_t>(y) * row,
                    bottom_up.data() + static_cast<size_t>(OPENGL_WINDOW_HEIGHT - 1 - y) * row, row);
    }
    return true;
}

bool draw_gdi(int frame, std::vector<uint8_t>* rgb, char* why, size_t why_size) {
    // As the viewer makes it from its window's DC; a memory DC would give a one-bit bitmap.
    HDC screen_dc = GetDC(nullptr);
    GdiCanvas canvas = create_canvas(screen_dc);
    bool ready =
        canvas.saved_bitmap != nullptr && canvas.saved_brush != nullptr && canvas.saved_pen != nullptr;
    if (ready) {
        advance_clock(GDI_TREE_VARIANT, frame);
        clear_canvas(canvas.dc);
        draw_tree(canvas.dc, GDI_TREE_VARIANT.base_start.x, GDI_TREE_VARIANT.base_start.y,
                  GDI_TREE_VARIANT.base_end.x, GDI_TREE_VARIANT.base_end.y, GDI_TREE_VARIANT.depth);
        // Read only now: where the real GDI serves it, this is a copy, not the live bitmap.
        int width = 0;
        int height = 0;
        const uint32_t* pixels = gdi_bitmap_pixels(canvas.dc, &width, &height);
        ready = pixels != nullptr && width == GDI_WINDOW_WIDTH && height == GDI_WINDOW_HEIGHT;
        if (ready) {
            rgb->resize(static_cast<size_t>(width) * height * 3);
            for (size_t i = 0; i < static_cast<size_t>(width) * height; i++) {
                (*rgb)[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
                (*rgb)[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
                (*rgb)[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
            }
        }
    }
    if (!ready)
        std::snprintf(why, why_size, "cannot create the %d x %d canvas", GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT);
    release_canvas(&canvas, nullptr, screen_dc);
    return ready;
}

// The output must be writable before any drawing is done.
void check_output(const char* path) {
    if (path[0] == 0) fail(2, true, "the output path is empty%s", "");
    char why[512] = "";
    if (!output_writable(path, why, sizeof why)) fail(2, false, "%s", why);
}

int snapshot(Viewer viewer, int frame, const char* path) {
    check_output(path);
    std::vector<uint8_t> rgb;
    char why[512] = "";
    const bool drawn =
        viewer == viewer_gl ? draw_gl(frame, &rgb, why, sizeof why) : draw_gdi(frame, &rgb, why, sizeof why);
    if (!drawn) fail(1, false, "cannot draw the frame: %s", why);
    const int width = viewer == viewer_gl ? OPENGL_WINDOW_WIDTH : GDI_WINDOW_WIDTH;
    const int height = viewer == viewer_gl ? OPENGL_WINDOW_HEIGHT : GDI_WINDOW_HEIGHT;
    if (!write_png(path, rgb.data(), width, height, why, sizeof why)) fail(2, false, "%s", why);
    return 0;
}

// --help and --version: on standard output, a failed write (a full disk, a closed pipe) is no success.
int print_info(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail(1, false, "cannot write: %s", std::strerror(errno));
    return 0;
}

// A command line that is no command: one line saying what is wrong, then the usage, status 2.
[[noreturn]] void wrong_count(const char* command, const char* takes, int given) {
    char line[160];
    std::snprintf(line, sizeof line, "%s takes %s, not %d", command, takes, given);
    fail(2, true, "%s", line);
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
    host_keep_standard_descriptors();  // the PNG goes to a descriptor of its own, never to "stderr"
#endif
    // The picture's buffers (a few MB each) are the first to be refused where memory is short.
    std::set_new_handler([] { fail(1, false, "out of memory%s", ""); });
    utf8_arguments(&argc, &argv);
    if (argc < 2) fail(2, true, "no arguments: say which viewer's frame to draw%s", "");
    const char* first = argv[1];
    if (std::strcmp(first, "--squares") == 0) {
        if (argc != 4) wrong_count("--squares", "2 arguments (gl|gdi FRAME)", argc - 2);
        return print_squares(parse_viewer(argv[2]), parse_frame(argv[3]));
    }
    const bool version = std::strcmp(first, "--version") == 0;
    if (version || std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        if (argc != 2) wrong_count(first, "no arguments", argc - 2);
        return print_info(version ? "treeview_snapshot " TREEVIEW_VERSION "\n" : USAGE);
    }
    if (first[0] == '-') fail(2, true, "unknown option '%s'", first);
    if (argc != 4) wrong_count("a picture", "3 arguments (gl|gdi FRAME OUT.png)", argc - 1);
    return snapshot(parse_viewer(argv[1]), parse_frame(argv[2]), argv[3]);
}
