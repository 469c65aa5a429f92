// treeview_gdi's pass: one canvas frame (white fill and 4,095 path fills through our GDI layer,
// the pixel work included), the same polygons filled by our layer and by cairo (antialiasing off)
// into a 1200 x 700 image, the present path (a BitBlt into the window, and until the window
// thread has shown it), and the caption's figure: passes a 0.99 s window counts with the viewer's
// whole pass, against a loop of nothing but the same 10 ms pause (the ceiling), the two
// alternating window by window. The paced figures are the viewer thread's own: the layer's
// drawing thread does the pixel work of the frame it was handed meanwhile.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi_viewer.h"
#include "host.h"
#include "host_gdi.h"
#include "support/xsession.h"

namespace {

struct Quad {
    POINT p[4];
    COLORREF colour;
};

std::vector<Quad> quads;

void record_quad(std::vector<Quad>* out, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    out->push_back({{{gdi_coordinate(p1.x), gdi_coordinate(p1.y)},
                     {gdi_coordinate(p2.x), gdi_coordinate(p2.y)},
                     {gdi_coordinate(p3.x), gdi_coordinate(p3.y)},
                     {gdi_coordinate(p4.x), gdi_coordinate(p4.y)}},
                    gdi_square_colour(depth)});
}

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
};

Canvas make_canvas() {
    Canvas canvas;
    canvas.dc = CreateCompatibleDC(nullptr);
    canvas.bitmap = CreateCompatibleBitmap(canvas.dc, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT);
    SelectObject(canvas.dc, canvas.bitmap);
    SelectObject(canvas.dc, GetStockObject(DC_BRUSH));
    SelectObject(canvas.dc, GetStockObject(DC_PEN));
    return canvas;
}

void gdi_canvas_frame(benchmark::State& state) {
    Canvas canvas = make_canvas();
    for (auto _ : state) {
        sway_clock = GDI_TREE_VARIANT.clock_start;  // the same tree every time
        clear_canvas(canvas.dc);
        draw_tree(canvas.dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
        GdiFlush();  // the pixel work too, not only its recording
    }
}
BENCHMARK(gdi_canvas_frame)->Unit(benchmark::kMicrosecond);

void gdi_fill(benchmark::State& state) {
    Canvas canvas = make_canvas();
    for (auto _ : state) {
        clear_canvas(canvas.dc);
        for (const Quad& q : quads) {
            BeginPath(canvas.dc);
            MoveToEx(canvas.dc, q.p[0].x, q.p[0].y, nullptr);
            LineTo(canvas.dc, q.p[1].x, q.p[1].y);
            LineTo(canvas.dc, q.p[2].x, q.p[2].y);
            LineTo(canvas.dc, q.p[3].x, q.p[3].y);
            LineTo(canvas.dc, q.p[0].x, q.p[0].y);
            EndPath(canvas.dc);
            SetDCBrushColor(canvas.dc, q.colour);
            FillPath(canvas.dc);
        }
        GdiFlush();
    }
}
BENCHMARK(gdi_fill)->Unit(benchmark::kMicrosecond);

void cairo_fill(benchmark::State& state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Quad& q : quads) {
            cairo_move_to(cr, q.p[0].x, q.p[0].y);
            cairo_line_to(cr, q.p[1].x, q.p[1].y);
            cairo_line_to(cr, q.p[2].x, q.p[2].y);
            cairo_line_to(cr, q.p[3].x, q.p[3].y);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, (q.colour & 0xFF) / 255.0, (q.colour >> 8 & 0xFF) / 255.0,
                                 (q.colour >> 16 & 0xFF) / 255.0);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(cairo_fill)->Unit(benchmark::kMicrosecond);

HDC window_dc = nullptr;

void gdi_present(benchmark::State& state) {
    Canvas canvas = make_canvas();
    clear_canvas(canvas.dc);
    for (auto _ : state) {
        const uint64_t shown = host_gdi_frames_shown();
        BitBlt(window_dc, 0, 0, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, canvas.dc, 0, 0, SRCCOPY);
        while (host_gdi_frames_shown() == shown) {
        }
    }
}
BENCHMARK(gdi_present)->Unit(benchmark::kMicrosecond);

// What BitBlt into the window costs the viewer's thread alone: it never waits for the show.
void gdi_present_hand_over(benchmark::State& state) {
    Canvas canvas = make_canvas();
    clear_canvas(canvas.dc);
    for (auto _ : state)
        BitBlt(window_dc, 0, 0, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, canvas.dc, 0, 0, SRCCOPY);
}
BENCHMARK(gdi_present_hand_over)->Unit(benchmark::kMicrosecond);

// One caption window as the viewer counts it (the pass that ends it is not counted), running
// pass() then the 10 ms pause.
template <typename Pass>
double caption_count(Pass pass) {
    uint32_t frames = 0;
    const double start = host_seconds();
    for (;;) {
        pass();
        if (host_seconds() - start > TITLE_WINDOW_SECONDS) return frames;
        frames++;
        host_sleep_ms(10);
    }
}

void gdi_caption_rate(benchmark::State& state) {
    Canvas canvas = make_canvas();
    WindowEvent event = {};
    std::vector<double> viewer;
    std::vector<double> ceiling;
    sway_clock = GDI_TREE_VARIANT.clock_start;
    // The viewer's pass, its parts timed: paced by the pause, they run slower than back to back.
    double clear_s = 0.0, draw_s = 0.0, present_s = 0.0, passes = 0.0;
    const auto viewer_pass = [&] {
        const double a = host_seconds();
        clear_canvas(canvas.dc);
        const double b = host_seconds();
        draw_tree(canvas.dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
        const double c = host_seconds();
        BitBlt(window_dc, 0, 0, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, canvas.dc, 0, 0, SRCCOPY);
        const double d = host_seconds();
        host_next_event(&event);
        clear_s += b - a;
        draw_s += c - b;
        present_s += d - c;
        passes += 1.0;
    };
    for (auto _ : state) {
        for (int round = 0; round < 6; round++) {
            if (round % 2 == 0) {
                viewer.push_back(caption_count(viewer_pass));
                ceiling.push_back(caption_count([] {}));
            } else {
                ceiling.push_back(caption_count([] {}));
                viewer.push_back(caption_count(viewer_pass));
            }
        }
    }
    std::sort(viewer.begin(), viewer.end());
    std::sort(ceiling.begin(), ceiling.end());
    state.counters["viewer_fps"] = viewer[viewer.size() / 2];
    state.counters["pause_only_fps"] = ceiling[ceiling.size() / 2];
    state.counters["ratio"] = viewer[viewer.size() / 2] / ceiling[ceiling.size() / 2];
    state.counters["paced_clear_us"] = 1e6 * clear_s / passes;
    state.counters["paced_draw_us"] = 1e6 * draw_s / passes;
    state.counters["paced_present_us"] = 1e6 * present_s / passes;
}
BENCHMARK(gdi_caption_rate)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!xsession_for_this_process()) return 1;
    static char name[] = "bench_gdi";
    char* args[] = {name, nullptr};
    host_init(1, args);
    host_select_driver("GDI");
    if (host_open_window(GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, GDI_COLOUR_DEPTH, 1, GDI_WINDOW_FLAGS, 0) != 0) return 1;
    window_dc = GetDC(static_cast<HWND>(host_window_handle()));
    sway_clock = GDI_TREE_VARIANT.clock_start;
    generate_tree<GDI_TREE_VARIANT, record_quad>(&quads, 550.0f, 700.0f, 650.0f, 700.0f, 11);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    host_shutdown(0);
}
