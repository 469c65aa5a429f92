// One treeview_gl frame without the pause (clear, 131,071 squares, host_present, the caption
// step) in a real window, alternated with the same frame without the caption statistics and with
// a replay of the frame's OpenGL calls from memory. viewer against replay is what the generator,
// the emitter and the host add to the driver's immediate-mode calls and the swap; viewer against
// plain is what the statistics cost. Every frame draws the first frame's tree: the driver's cost
// depends on the tree's shape (with line smoothing on, llvmpipe is ten times slower at some phases
// of the sway), so only the same geometry compares.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gl_viewer.h"
#include "host.h"
#include "title_statistics.h"
#include "support/xsession.h"

namespace {

struct RecordedSquare {
    Point p[4];
    SquareColour colour;
};

std::vector<RecordedSquare> recorded;

void record_square(std::vector<RecordedSquare>* squares, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    squares->push_back({{p1, p2, p3, p4}, gl_square_colour(depth)});
}

void replay_frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const RecordedSquare& square : recorded) {
        glBegin(GL_POLYGON);
        glColor3ub(square.colour.red, square.colour.green, square.colour.blue);
        glVertex2f(square.p[0].x, square.p[0].y);
        glVertex2f(square.p[1].x, square.p[1].y);
        glVertex2f(square.p[2].x, square.p[2].y);
        glVertex2f(square.p[3].x, square.p[3].y);
        glVertex2f(square.p[0].x, square.p[0].y);
        glEnd();
    }
    host_present();
}

void viewer_frame() {
    sway_clock = GL_TREE_VARIANT.clock_start;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tree(nullptr, 540.0f, 700.0f, 660.0f, 700.0f, GL_TREE_DEPTH);
    host_present();
    glFlush();
    update_title_statistics();
}

void uncounted_square(void*, Point p1, Point p2, Point p3, Point p4, uint8_t depth) { gl_draw_square(p1, p2, p3, p4, depth); }

void plain_frame() {
    sway_clock = GL_TREE_VARIANT.clock_start;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    generate_tree<GL_TREE_VARIANT, uncounted_square>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f, 700.0f, GL_TREE_DEPTH);
    host_present();
    glFlush();
}

double timed(void (*frame)()) {
    const double start = host_seconds();
    frame();
    glFinish();
    return host_seconds() - start;
}

void gl_frame(benchmark::State& state) {
    double viewer_seconds = 0.0;
    double plain_seconds = 0.0;
    double replay_seconds = 0.0;
    start_title_statistics();
    for (auto _ : state) {
        viewer_seconds += timed(viewer_frame);
        plain_seconds += timed(plain_frame);
        replay_seconds += timed(replay_frame);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["viewer_ms"] = 1e3 * viewer_seconds / n;
    state.counters["plain_ms"] = 1e3 * plain_seconds / n;
    state.counters["driver_ms"] = 1e3 * replay_seconds / n;
    state.counters["added_pct"] = 100.0 * (viewer_seconds - replay_seconds) / replay_seconds;
    state.counters["statistics_pct"] = 100.0 * (viewer_seconds - plain_seconds) / plain_seconds;
}
BENCHMARK(gl_frame)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!xsession_for_this_process()) return 1;
    static char name[] = "bench_gl_frame";
    char* args[] = {name, nullptr};
    host_init(1, args);
    setup_gl_window(GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT);
    recorded.reserve(131071);
    generate_tree<GL_TREE_VARIANT, record_square>(&recorded, 540.0f, 700.0f, 660.0f, 700.0f, 16);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host_shutdown(0);
}
