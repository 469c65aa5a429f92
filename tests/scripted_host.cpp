// A scripted host and a recording OpenGL, linked in place of the real ones so that the viewer's
// start-up and frame loop can be checked call by call. The log is written to scripted_log_path
// when the viewer calls host_shutdown, which then ends the process with the viewer's status.
#include "scripted_host.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>

#include "host.h"
#include "host_gdi.h"

// Answers the viewer's host and OpenGL calls from script variables and turns many of them into
// lines of one text, log_text. A test fills the scripted variables first; the viewer then opens
// its window, draws, and asks for keys, events and the time. Polygons are not logged one by one:
// glBegin, glColor3ub, glVertex2f and glEnd gather a count and the text of the frame's first
// polygon, and flush_frame makes one line of them at host_present, glFinish or host_shutdown.
// host_shutdown writes the text out and ends the process.
std::string scripted_log_path;
std::vector<std::string> scripted_keys;
int scripted_open_result = 0;
std::deque<double> scripted_clock;
std::deque<WindowEvent> scripted_events;
std::string (*scripted_at_shutdown)() = nullptr;
unsigned scripted_gl_error = 0;
const char* scripted_gl_strings[3] = {"GeForce GTX 1080/PCIe/SSE2", "NVIDIA Corporation",
                                      "4.6.0 NVIDIA 535.183.01"};

static std::string log_text;
static std::deque<std::string> keys;
static bool keys_loaded = false;
static long polygons_in_frame = 0;
static std::string first_polygon;
static bool in_polygon = false;
static bool window_open = false;
static double clock_now = 0.0;

// Swapping with an empty string hands over the lines and empties the log in one step. Lines taken
// here do not reach the file host_shutdown writes, and polygons not yet flushed turn up in a later
// log.
std::string scripted_take_log() {
    std::string text;
    text.swap(log_text);
    return text;
}

static void say(const std::string& text) { log_text += text + "\n"; }
// Nine significant digits tell any two different floats apart: 0.1f is logged as 0.100000001,
// while 540 stays 540.
static std::string num(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}
static std::string hex(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

// A frame without polygons leaves no line, so a glFinish followed by host_present logs the
// polygons once. The count must return to zero, because glBegin starts a new first_polygon text at
// zero.
static void flush_frame() {
    if (polygons_in_frame > 0)
        say("polygons " + std::to_string(polygons_in_frame) + " first " + first_polygon);
    polygons_in_frame = 0;
}

void host_init(int, char**) { say("init"); }
void host_select_driver(const char* name) { say(std::string("driver ") + name); }
int host_open_window(int width, int height, int depth, int pages, uint32_t flags, int refresh) {
    say("open " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(depth) + " " +
        std::to_string(pages) + " " + hex(flags) + " " + std::to_string(refresh));
    window_open = scripted_open_result == 0;
    return scripted_open_result;
}
void host_set_title(const char* text) { say(std::string("title ") + text); }
// The address of window_open serves as a non-null handle that is unique in the process; it stays
// null until an open has succeeded.
void* host_window_handle() { return window_open ? &window_open : nullptr; }
void host_present() {
    flush_frame();
    say("present");
}
const char* host_read_key() {
    // scripted_keys is copied at the first read, so later changes to it have no effect.
    if (!keys_loaded) {
        keys.assign(scripted_keys.begin(), scripted_keys.end());
        keys_loaded = true;
    }
    // Static, so that the returned pointer stays valid until the next call. An empty string means
    // that no key is waiting.
    static std::string current;
    current = keys.empty() ? "" : keys.front();
    if (!keys.empty()) keys.pop_front();
    say("key " + std::to_string(current.size()) + (current == "\x1b" ? " escape" : ""));
    return current.c_str();
}
int host_next_event(WindowEvent* record) {
    if (scripted_events.empty()) {
        say("event none");
        return 0;
    }
    *record = scripted_events.front();
    scripted_events.pop_front();
    say("event " + std::to_string(record->type));
    return 1;
}
bool host_gdi_window_size(void* window, int* width, int* height) {
    // Before the window opens its handle is null too, so the comparison alone would accept a null
    // window.
    if (window == nullptr || window != host_window_handle()) return false;
    *width = 1200;
    *height = 700;
    return true;
}
void host_gdi_blit(int x, int y, int width, int height, const uint32_t*, int, const InkedColumns*, int) {
    say("blit " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
        std::to_string(height));
}
bool host_gdi_blit_from_any_thread() { return false; }  // the log is the viewer thread's
bool host_gdi_draw_in_next_pause(void (*)()) { return false; }
uint64_t host_gdi_frames_shown() { return 0; }
uint64_t host_gdi_copies_taken() { return 0; }
double host_seconds() {
    // With 1.0 and 2.5 queued, three reads give 1.0, 2.5 and 2.5; if nothing was ever queued the
    // time is 0. Readings leave no line in the log.
    if (!scripted_clock.empty()) {
        clock_now = scripted_clock.front();
        scripted_clock.pop_front();
    }
    return clock_now;
}
void host_sleep_ms(int milliseconds) { say("sleep " + std::to_string(milliseconds)); }
void host_shutdown(int status) {
    flush_frame();
    if (scripted_at_shutdown != nullptr) say(scripted_at_shutdown());
    say("shutdown " + std::to_string(status));
    FILE* out = std::fopen(scripted_log_path.c_str(), "w");
    if (out != nullptr) {
        std::fputs(log_text.c_str(), out);
        std::fclose(out);
    }
    // _exit runs no destructors or exit handlers and flushes no streams, so the log file has to be
    // closed before it.
    _exit(status);
}

extern "C" {
void glMatrixMode(GLenum mode) { say("glMatrixMode " + hex(mode)); }
void glLoadIdentity() { say("glLoadIdentity"); }
void glEnable(GLenum cap) { say("glEnable " + hex(cap)); }
void glBlendFunc(GLenum s, GLenum d) { say("glBlendFunc " + hex(s) + " " + hex(d)); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    say("glViewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
        std::to_string(h));
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    say("glOrtho " + num(l) + " " + num(r) + " " + num(b) + " " + num(t) + " " + num(n) + " " + num(f));
}
void glCullFace(GLenum mode) { say("glCullFace " + hex(mode)); }
void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    say("glClearColor " + num(r) + " " + num(g) + " " + num(b) + " " + num(a));
}
void glDepthFunc(GLenum f) { say("glDepthFunc " + hex(f)); }
void glClear(GLbitfield mask) { say("glClear " + hex(mask)); }
void glFlush() { say("glFlush"); }
GLenum glGetError() {
    say("glGetError");
    const GLenum error = scripted_gl_error;
    scripted_gl_error = GL_NO_ERROR;
    return error;
}
void glFinish() {
    flush_frame();
    say("glFinish");
}
const GLubyte* glGetString(GLenum name) {
    say("glGetString " + hex(name));
    // Any other name gets index -1 and so a null answer, after the request has been logged.
    const int index = name == GL_RENDERER ? 0 : name == GL_VENDOR ? 1 : name == GL_VERSION ? 2 : -1;
    return index < 0 ? nullptr : reinterpret_cast<const GLubyte*>(scripted_gl_strings[index]);
}
void glBegin(GLenum mode) {
    if (mode != GL_POLYGON || in_polygon) say("bad glBegin");
    in_polygon = true;
    if (polygons_in_frame == 0) first_polygon = "";
}
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
    // The count rises at glEnd, so zero here means that the frame's first polygon is still being
    // drawn; later ones are counted without their colour or corners.
    if (polygons_in_frame == 0)
        first_polygon += "rgb " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}
void glVertex2f(GLfloat x, GLfloat y) {
    if (polygons_in_frame == 0) first_polygon += " (" + num(x) + "," + num(y) + ")";
}
void glEnd() {
    if (!in_polygon) say("bad glEnd");
    in_polygon = false;
    polygons_in_frame++;
}
}
