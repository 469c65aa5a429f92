// treeview_gl frames over the whole sway, in one real window on a private X server: every 10th
// frame of 1..600, the clock brought to each by the generator's own repeated addition. For each
// sampled frame, alternated in one run:
//   viewer   clear, 131,071 squares, host_present, glFlush, the caption step (the driver's state
//            as setup_gl_state leaves it, workarounds included);
//   plain    the same without the caption statistics;
//   driver   the same frame's OpenGL calls replayed from memory, and the swap;
//   exact    the viewer frame with GL_LINE_SMOOTH enabled as well, the state with no workaround.
// viewer against driver is what the generator, the emitter and the host add to the driver's calls;
// viewer against plain is what the statistics cost; exact against viewer is what the workaround
// table saves. Figures are medians and worst cases over the sampled frames, plus totals.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "gl_driver_workarounds.h"
#include "gl_viewer.h"
#include "host.h"
#include "title_statistics.h"
#include "support/xsession.h"

namespace {

constexpr int LAST_FRAME = 600;
constexpr int FRAME_STRIDE = 10;
constexpr int FIRST_PHASE_END = 88;  // squares first leave the window at about frame 89
constexpr int LATE_PHASE_START = 100;  // frames 101..291: well into the sway, squares out of the window
constexpr int LATE_PHASE_END = 300;

struct RecordedSquare {
    Point p[4];
    SquareColour colour;
};

std::vector<RecordedSquare> recorded;

void record_square(std::vector<RecordedSquare>* squares, Point p1, Point p2, Point p3, Point p4,
                   uint8_t depth) {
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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_tree(nullptr, 540.0f, 700.0f, 660.0f, 700.0f, OPENGL_TREE_DEPTH);
    host_present();
    glFlush();
    update_title_statistics();
}

void uncounted_square(void*, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    gl_draw_square(p1, p2, p3, p4, depth);
}

void plain_frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    generate_tree<OPENGL_TREE_VARIANT, uncounted_square>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f,
                                                         700.0f, OPENGL_TREE_DEPTH);
    host_present();
    glFlush();
}

// One frame drawn from the clock value `clock`, timed to the driver's end of work.
double timed(void (*frame)(), double clock) {
    sway_clock = clock;
    const double start = host_seconds();
    frame();
    glFinish();
    return host_seconds() - start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }
double total(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum;
}

// Brings sway_clock from the start of frame `at` to the start of frame `frame`.
void advance_to(int* at, int frame) {
    sway_clock = sway_clock_after_frames(OPENGL_TREE_VARIANT, sway_clock, static_cast<uint32_t>(frame - *at));
    *at = frame;
}

void gl_sway(benchmark::State& state) {
    const bool line_smooth_left_out = (gl_driver_changes_applied & gl_change_no_line_smooth) != 0;
    std::vector<double> viewer, plain, driver, exact, viewer_first_phase, exact_first_phase, exact_late;
    for (int i = 0; i < 5; i++) timed(viewer_frame, OPENGL_TREE_VARIANT.clock_start);  // the driver's warm-up
    start_title_statistics();
    for (auto _ : state) {
        // The state as setup_gl_state left it. Each sampled frame is drawn REPEATS times per side,
        // the sides' order rotating, and each side's median of those stands for the frame, so that a
        // moment's load on the shared machine does not pass for a frame's own cost.
        constexpr int REPEATS = 3;
        sway_clock = OPENGL_TREE_VARIANT.clock_start;
        int at = 1;
        for (int frame = 1; frame <= LAST_FRAME; frame += FRAME_STRIDE) {
            advance_to(&at, frame);
            const double clock = sway_clock;
            recorded.clear();
            generate_tree<OPENGL_TREE_VARIANT, record_square>(&recorded, 540.0f, 700.0f, 660.0f, 700.0f,
                                                              OPENGL_TREE_DEPTH);
            std::vector<double> v, p, d;
            for (int r = 0; r < REPEATS; r++) {
                for (int k = 0; k < 3; k++) {
                    switch ((k + r) % 3) {
                        case 0: v.push_back(timed(viewer_frame, clock)); break;
                        case 1: p.push_back(timed(plain_frame, clock)); break;
                        default: d.push_back(timed(replay_frame, clock)); break;
                    }
                }
            }
            viewer.push_back(median(v));
            plain.push_back(median(p));
            driver.push_back(median(d));
            if (frame <= FIRST_PHASE_END) viewer_first_phase.push_back(viewer.back());
            sway_clock = clock;
        }
        // The state with no workaround, kept for the whole pass as the viewer would keep it: llvmpipe's
        // slow path depends on what the context has drawn before, so it cannot be toggled per frame.
        if (line_smooth_left_out) glEnable(GL_LINE_SMOOTH);
        sway_clock = OPENGL_TREE_VARIANT.clock_start;
        at = 1;
        for (int frame = 1; frame <= LAST_FRAME; frame += FRAME_STRIDE) {
            advance_to(&at, frame);
            exact.push_back(timed(viewer_frame, sway_clock));
            if (frame <= FIRST_PHASE_END) exact_first_phase.push_back(exact.back());
            if (frame > LATE_PHASE_START && frame <= LATE_PHASE_END) exact_late.push_back(exact.back());
            at++;
        }
        if (line_smooth_left_out) glDisable(GL_LINE_SMOOTH);
    }
    state.counters["workaround_applied"] = line_smooth_left_out ? 1 : 0;
    state.counters["viewer_median_ms"] = 1e3 * median(viewer);
    state.counters["viewer_worst_ms"] = 1e3 * worst(viewer);
    state.counters["viewer_first_phase_median_ms"] = 1e3 * median(viewer_first_phase);
    state.counters["worst_over_first_phase_median"] = worst(viewer) / median(viewer_first_phase);
    state.counters["exact_median_ms"] = 1e3 * median(exact);
    state.counters["exact_worst_ms"] = 1e3 * worst(exact);
    state.counters["exact_first_phase_median_ms"] = 1e3 * median(exact_first_phase);
    state.counters["exact_late_median_ms"] = 1e3 * median(exact_late);
    state.counters["plain_median_ms"] = 1e3 * median(plain);
    state.counters["driver_median_ms"] = 1e3 * median(driver);
    state.counters["added_pct"] = 100.0 * (total(viewer) - total(driver)) / total(driver);
    state.counters["statistics_pct"] = 100.0 * (total(viewer) - total(plain)) / total(plain);
}
BENCHMARK(gl_sway)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!xsession_for_this_process()) return 1;
    static char name[] = "bench_gl_frame";
    char* args[] = {name, nullptr};
    host_init(1, args);
    setup_gl_window(OPENGL_WINDOW_WIDTH, OPENGL_WINDOW_HEIGHT);
    recorded.reserve(131071);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host_shutdown(0);
}
