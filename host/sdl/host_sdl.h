// host_sdl.h - state and helpers shared by the SDL backend's files (host_sdl*.cpp) only.
//
// In OpenGL mode every SDL video call runs on the viewer's thread. In GDI mode a window thread
// owns SDL's video and event work; other threads touch only what `lock` guards, and wake the
// window thread (host_sdl_wake_window_thread) when they changed something it should look at.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host.h"
#include "host_gdi.h"
#include "host_input.h"

struct HostState {
    char program_name[256];
    bool gdi_driver;
    bool video_up;
    uint32_t flags;
    int width;
    int height;
    bool screensaver_was_enabled;
    bool fullscreen;
    std::atomic<bool> display_mode_changed;  // read by the signal handler
    double seconds_per_tick;
    bool ticks_only;
    SDL_Window* window;  // touched only by the thread that owns the window
    SDL_GLContext gl_context;
    std::atomic<SDL_Window*> handle;  // what host_window_handle gives out, from any thread

    std::mutex lock;  // guards what follows
    char title[HOST_TITLE_BYTES + 1];
    bool title_given;
    bool title_changed;
    // GDI mode: three whole pictures (0x00RRGGBB rows, width x height). The thread that blits (one
    // at a time: the GDI layer's drawing thread, or the viewer's) fills frames[writing] unlocked, then swaps
    // it with frames[waiting]; the window thread swaps frames[waiting] with frames[showing] and shows that
    // one unlocked. Neither waits for the other beyond a swap; a copy that comes while one is shown replaces
    // the one still waiting.
    uint32_t* frames[3];
    InkedColumns* frames_inked[3];  // per row of each picture: outside these columns it is white
    int writing;                    // the blitting thread's own; changed only under the lock
    int waiting;
    int showing;
    bool present_pending;  // frames[waiting] is newer than what the window shows
    // A copy is being made into frames[writing]; the pictures are freed only when none is, and no
    // copy starts once they are to be freed.
    bool copying;
    bool pictures_closing;
    std::condition_variable copy_done;

    // GDI mode
    pthread_t gdi_thread;
    std::atomic<bool> gdi_thread_running;  // GDI mode: set before the window thread starts
    std::atomic<bool> gdi_quit;
    std::atomic<uint64_t> frames_shown;
    std::atomic<uint64_t> copies_taken;
};

extern HostState& host;

void host_sdl_fail_line(const char* what, const char* why);
bool host_sdl_start_video(char* why, size_t why_size);
void host_sdl_check_buses();  // before SDL's video starts: a bus that does not answer is left out
bool host_sdl_wayland_seat_offered();          // before SDL's video starts on Wayland: false for a seatless
                                               // compositor
void host_sdl_map_window(SDL_Window* window);  // before SDL_ShowWindow: the map, with a deadline
void host_sdl_stop_video();
int host_sdl_display_under_pointer();
void host_sdl_apply_title();  // on the window's thread
void host_sdl_close_window();
void host_sdl_handle_event(const SDL_Event& event);
void host_sdl_handle_key(const SDL_KeyboardEvent& key);
void host_sdl_toggle_fullscreen();
void host_sdl_end_on_deferred_signal();               // OpenGL mode, on the window's thread, at each pass
bool host_sdl_signal_deferred();                      // a signal waits for the display mode to be put back
[[noreturn]] void host_sdl_end_by_deferred_signal();  // GDI mode's window thread, window closed
void host_sdl_offer_wm_actions(SDL_Window* window, bool maximise_box);  // before the window is shown
void host_sdl_pin_shown_window(SDL_Window* window);  // just after it is shown, before any picture
bool host_sdl_on_wayland();
bool host_sdl_window_sized_mode(SDL_Window* window, SDL_DisplayMode* mode);
void host_sdl_follow_full_screen();  // after each window event: a full screen the compositor forced
void host_sdl_size_changed(int width, int height);     // the window system gave the window this size
void host_sdl_manager_maximised();                     // the manager maximised the window
void host_sdl_manager_let_go();  // Wayland: the compositor left it restored, as asked: the host's switch
void host_sdl_x11_event(const SDL_SysWMmsg* message);  // X11: a state the manager set
void host_sdl_window_moved();  // X11: its new place, if it is at its own size in no forced state
// X11: full screen without a display mode (true when it switched), or back from it (true when it was so).
bool host_sdl_cover_output(SDL_Window* window, bool cover);
// Wayland kiosks (host_sdl_kiosk.cpp). Before the window asks to undo a state the compositor gave
// it: true when the compositor imposes it (again), and the window has taken the output's size.
enum KioskState { KIOSK_MAXIMISED, KIOSK_FULL_SCREEN };
bool host_sdl_kiosk_imposed(KioskState state);
bool host_sdl_in_kiosk();
void host_sdl_kiosk_pass();    // at each pass of the window's thread, after the events
void host_sdl_kiosk_await_answer();  // Wayland: the window asked to undo a maximise it took as a request
bool host_sdl_kiosk_toggle();  // Alt+Enter in a kiosk: true when it was handled there
void host_sdl_centre_frame(SDL_Window* window);         // after it is shown
void host_sdl_keep_windowed_place(SDL_Window* window);  // before the host's switch to full screen
void host_sdl_place_for_full_screen(SDL_Window* window, bool full_screen);  // after the mode changed
void host_sdl_show_new_window();  // hints, caption, screen saver, shown and centred
void host_sdl_set_icon(SDL_Window* window, bool opengl);  // X11: _NET_WM_ICON from the viewer's art

bool host_sdl_open_gl_window(int width, int height, char* why, size_t why_size);

// How the GDI mode's 0x00RRGGBB pixels are written into a window surface (host_sdl_pixels.cpp).
struct PixelWriter {
    bool direct;  // the surface is 0x00RRGGBB itself: rows are copied
    int bytes;    // a pixel's bytes, 2 or 4
    uint32_t red[256];
    uint32_t green[256];
    uint32_t blue[256];
};
// False for a format it cannot write (a palette, 1 or 3 bytes a pixel).
bool host_sdl_pixel_writer_for(const SDL_PixelFormat* format, PixelWriter* writer);
void host_sdl_write_pixels(const PixelWriter& writer, void* to, const uint32_t* from, int count);

bool host_sdl_open_gdi_window(int width, int height, char* why, size_t why_size);
void host_sdl_close_gdi_window();
void host_sdl_wake_window_thread();  // from any thread, and from a signal handler
void host_sdl_gdi_window_event(const SDL_WindowEvent& window);
