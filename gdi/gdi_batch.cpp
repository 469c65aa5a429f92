// gdi_batch.cpp - recorded pixel work and the drawing thread that does it (gdi_batch.h).
#include "gdi_batch.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "gdi_fill.h"

// ---- types -------------------------------------------------------------------------------------

enum CommandKind : uint8_t { command_fill, command_white, command_black, command_copy, command_window };

struct Command {
    CommandKind kind = command_fill;
    PixelTarget target = {};
    int left = 0;
    int top = 0;
    int width = 0;   // rectangles: right
    int height = 0;  // rectangles: bottom
    const uint32_t* from = nullptr;
    int source_width = 0;
    const InkedColumns* source_inked = nullptr;
    int source_left = 0;
    uint32_t colour = 0;
    uint32_t first_point = 0;
    uint32_t point_count = 0;
};

// A frame of the viewer (4,097 calls) fits; a program that never shows or reads what it draws
// has its work done at this many calls, so the records stay bounded.
constexpr uint32_t BATCH_LIMIT = 8192;

// Plain arrays, not vectors, as for paths (gdi_batch.h): a frame records thousands of commands.
struct Batch {
    Command commands[BATCH_LIMIT];
    uint32_t command_count;
    POINT* points;
    uint8_t* figure_start;
    size_t point_count;
    size_t point_capacity;
};

struct Worker {
    std::mutex lock;
    std::condition_variable handed;  // a batch waits for the drawing thread
    std::condition_variable done;    // the drawing thread finished one
    Batch batches[2];
    int recording;  // the caller's; changed only by the caller, under the lock
    int executing;
    bool pending;  // batches[executing] is handed over and not yet done
    bool started;
    bool unthreaded;  // no drawing thread could be started: the caller does the work as it comes
};

// ---- module state ------------------------------------------------------------------------------

// Never destroyed: the drawing thread waits on it for as long as the process lives.
static Worker& worker() {
    static Worker* const state = new Worker{};
    return *state;
}

// ---- functions: the work -----------------------------------------------------------------------

static void run_rectangle(const Command& c) {
    const PixelTarget& t = c.target;
    for (int y = c.top; y < c.height; y++) {
        uint32_t* row = t.pixels + static_cast<size_t>(y) * t.width;
        InkedColumns& columns = t.inked[y];
        if (c.kind == command_black) {
            std::fill(row + c.left, row + c.width, 0u);
            ink_columns(columns, c.left, c.width);
            continue;
        }
        // Only what was drawn since the row was last white needs it.
        const int from = std::max(c.left, columns.left);
        const int to = std::min(c.width, columns.right);
        if (from < to) std::fill(row + from, row + to, GDI_WHITE);
        if (c.left <= columns.left && c.width >= columns.right) columns = {0, 0};
    }
}

static void run_copy(const Command& c) {
    const PixelTarget& t = c.target;
    uint32_t* to = t.pixels + static_cast<size_t>(c.top) * t.width + c.left;
    for (int row = 0; row < c.height; row++) ink_columns(t.inked[c.top + row], c.left, c.left + c.width);
    // As if through a temporary: within one bitmap a copy to a later position runs from the last
    // row up (memmove takes care of overlap within a row), so no source row is overwritten before
    // it is read.
    const bool last_row_first = to > c.from;
    for (int i = 0; i < c.height; i++) {
        const int row = last_row_first ? c.height - 1 - i : i;
        std::memmove(to + static_cast<size_t>(row) * t.width,
                     c.from + static_cast<size_t>(row) * c.source_width,
                     static_cast<size_t>(c.width) * sizeof(uint32_t));
    }
}

static void run(Batch& batch) {
    for (uint32_t i = 0; i < batch.command_count; i++) {
        const Command& c = batch.commands[i];
        switch (c.kind) {
            case command_fill:
                fill_figures(batch.points + c.first_point, batch.figure_start + c.first_point,
                             static_cast<int>(c.point_count), c.target.pixels, c.target.width,
                             c.target.height, c.colour, c.target.inked);
                break;
            case command_white:
            case command_black: run_rectangle(c); break;
            case command_copy: run_copy(c); break;
            case command_window:
                host_gdi_blit(c.left, c.top, c.width, c.height, c.from, c.source_width, c.source_inked,
                              c.source_left);
                break;
        }
    }
    batch.command_count = 0;  // the storage stays for the next frame
    batch.point_count = 0;
}

static void* drawing_thread(void*) {
    Worker& w = worker();
    for (;;) {
        int which = 0;
        {
            std::unique_lock<std::mutex> hold(w.lock);
            w.handed.wait(hold, [&] { return w.pending; });
            which = w.executing;
        }
        run(w.batches[which]);
        {
            std::lock_guard<std::mutex> hold(w.lock);
            w.pending = false;
        }
        w.done.notify_all();
    }
}

// ---- functions: the caller's side --------------------------------------------------------------

static Batch& recording() { return worker().batches[worker().recording]; }

// At process exit the drawing thread must be idle before the layer's static storage goes.
static void finish_at_exit() { gdi_batch_finish(); }

static void hand_over();

static void hand_over() {
    Worker& w = worker();
    std::unique_lock<std::mutex> hold(w.lock);
    w.done.wait(hold, [&] { return !w.pending; });  // at most one frame ahead
    if (!w.started) {
        pthread_t thread;
        if (w.unthreaded || pthread_create(&thread, nullptr, drawing_thread, nullptr) != 0) {
            // A task limit leaves no thread: the same work, on this one.
            w.unthreaded = true;
            hold.unlock();
            run(recording());
            return;
        }
        pthread_detach(thread);
        w.started = true;
        std::atexit(finish_at_exit);
    }
    w.executing = w.recording;
    w.recording = 1 - w.recording;
    w.pending = true;
    w.handed.notify_one();
}

// After each command: a batch at the limit is done now.
static void recorded(Batch& batch) {
    if (batch.command_count < BATCH_LIMIT) return;
    if (worker().started) {
        hand_over();
    } else {
        run(batch);  // no drawing thread, so nothing else is running
    }
}

static void record(const Command& command) {
    Batch& batch = recording();
    batch.commands[batch.command_count++] = command;
    recorded(batch);
}

void gdi_batch_finish() {
    Worker& w = worker();
    {
        std::unique_lock<std::mutex> hold(w.lock);
        w.done.wait(hold, [&] { return !w.pending; });
    }
    // The drawing thread is idle and only this thread hands work over: do the rest here.
    run(recording());
}

bool grow_point_arrays(POINT** points, uint8_t** figure_start, size_t* capacity, size_t needed) {
    const size_t grown = std::max({needed, *capacity * 2, size_t{16}});
    POINT* more_points = static_cast<POINT*>(std::realloc(*points, sizeof(POINT) * grown));
    if (more_points != nullptr) *points = more_points;
    uint8_t* more_starts = static_cast<uint8_t*>(std::realloc(*figure_start, grown));
    if (more_starts != nullptr) *figure_start = more_starts;
    if (more_points == nullptr || more_starts == nullptr) return false;
    *capacity = grown;
    return true;
}

bool gdi_batch_fill(const PixelTarget& target, const POINT* points, const uint8_t* figure_start, int count,
                    uint32_t colour) {
    Batch& batch = recording();
    const size_t needed = batch.point_count + static_cast<size_t>(count);
    if (needed > batch.point_capacity &&
        !grow_point_arrays(&batch.points, &batch.figure_start, &batch.point_capacity, needed))
        return false;
    const size_t first_point = batch.point_count;
    for (int i = 0; i < count; i++) {  // a few points: a loop beats a call of memcpy
        batch.points[first_point + i] = points[i];
        batch.figure_start[first_point + i] = figure_start[i];
    }
    batch.point_count += static_cast<size_t>(count);
    // Made in place, only the fields a fill reads: copying a whole command in costs a call.
    Command& fill = batch.commands[batch.command_count++];
    fill.kind = command_fill;
    fill.target = target;
    fill.colour = colour;
    fill.first_point = static_cast<uint32_t>(first_point);
    fill.point_count = static_cast<uint32_t>(count);
    recorded(batch);
    return true;
}

void gdi_batch_rectangle(const PixelTarget& target, int left, int top, int right, int bottom, bool white) {
    record({.kind = white ? command_white : command_black,
            .target = target,
            .left = left,
            .top = top,
            .width = right,
            .height = bottom});
}

void gdi_batch_copy(const PixelTarget& target, int left, int top, int width, int height, const uint32_t* from,
                    int source_width) {
    record({.kind = command_copy,
            .target = target,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .from = from,
            .source_width = source_width});
}

void gdi_batch_window(int left, int top, int width, int height, const uint32_t* from, int source_width,
                      const InkedColumns* source_inked, int source_left) {
    record({.kind = command_window,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .from = from,
            .source_width = source_width,
            .source_inked = source_inked,
            .source_left = source_left});
    if (host_gdi_blit_from_any_thread()) {
        hand_over();
    } else if (!host_gdi_draw_in_next_pause(gdi_batch_finish)) {
        run(recording());
    }
}
