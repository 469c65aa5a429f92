// host_win32.cpp - the host services on Win32: a window class (with the program's own icon) and
// message loop, a WGL context current on the caller's thread, keys and the close request into the
// shared buffers (host_input.cpp), the performance counter with the tick count as fall-back. The
// client is the window's size in physical pixels at any display scale (the programs are
// per-monitor DPI aware by their manifest, program.manifest.in).
//
// "GDI" mode: a window thread creates and owns the window and runs its message loop; other
// threads reach it with posted messages (a caption change, the end).
//
// Platform: Windows (checked under Wine). Depends on USER32, GDI32 and opengl32 only; the WGL
// set-up is wgl_context.cpp, shared with the snapshot tool. The viewers are GUI-subsystem
// programs: a start failure is a message box where there is no standard error.
// Limits: one window per process; full screen only as a display mode of the window's own size.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host.h"
#include "host_input.h"
#include "wgl_context.h"

// ---- module state ------------------------------------------------------------------------------

static struct {
    char program_name[MAX_PATH];
    bool gdi_driver;
    HWND window;
    HDC dc;
    HGLRC context;
    uint32_t flags;
    int width;
    int height;
    char title[HOST_TITLE_BYTES + 1];
    bool title_given;
    BOOL screensaver_was_active;
    bool fullscreen;
    double seconds_per_tick;
    bool ticks_only;
    bool tracking_mouse;
    // GDI mode
    std::thread gdi_thread;
    bool gdi_mode;
    std::atomic<HWND> handle;  // what host_window_handle gives out, from any thread
    std::mutex lock;           // guards title in GDI mode
    HANDLE opened;             // set by the window thread once the window exists or cannot
    char why[512];
} host;

constexpr UINT MESSAGE_TITLE = WM_APP + 1;
constexpr UINT MESSAGE_QUIT = WM_APP + 2;

// ---- functions: start-up -----------------------------------------------------------------------

// The viewers are GUI programs: started from Explorer they have no standard error, and the line
// goes into a message box instead (the program waits there until it is read, then ends).
static void fail_line(const char* what, const char* why) {
    char line[1024];
    std::snprintf(line, sizeof line, "%s: cannot open %s: %s", host.program_name, what, why);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    } else {
        MessageBoxA(nullptr, line, host.program_name, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
}

void host_init(int argc, char** argv) {
    (void)argc;
    (void)argv;
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    const char* base = path;
    for (const char* at = path; *at != 0; at++) {
        if (*at == '\\' || *at == '/') base = at + 1;
    }
    std::snprintf(host.program_name, sizeof host.program_name, "%s", base);
    char* dot = std::strrchr(host.program_name, '.');
    if (dot != nullptr && dot != host.program_name) *dot = 0;
    LARGE_INTEGER frequency;
    host.ticks_only = !QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0;
    host.seconds_per_tick = host.ticks_only ? 0.001 : 1.0 / static_cast<double>(frequency.QuadPart);
}

void host_select_driver(const char* name) {
    host.gdi_driver = name != nullptr && std::strcmp(name, "GDI") == 0;
}

// ---- functions: the window's size at any display scale -----------------------------------------

// The programs are per-monitor DPI aware (their manifest): Windows never stretches the client's
// bitmap, so the client stays width x height physical pixels, while the frame around it follows
// the monitor's scale (per-monitor v2). The frame's size therefore comes from the client the
// window really has, and is redone for the new scale when the window moves to another monitor.
// AdjustWindowRectExForDpi is Windows 10's (1607); where it is missing the frame does not scale.
using AdjustWindowRectForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
constexpr UINT MESSAGE_DPI_CHANGED = 0x02E0;  // WM_DPICHANGED

// The window grown or shrunk about its centre until its client is width x height.
static void fit_frame_to_client(HWND window, int width, int height) {
    RECT client;
    RECT outer;
    if (!GetClientRect(window, &client) || !GetWindowRect(window, &outer)) return;
    const int grow_x = width - client.right;
    const int grow_y = height - client.bottom;
    if (grow_x == 0 && grow_y == 0) return;
    SetWindowPos(window, nullptr, outer.left - grow_x / 2, outer.top - grow_y / 2,
                 outer.right - outer.left + grow_x, outer.bottom - outer.top + grow_y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// WM_DPICHANGED: at the place Windows suggests, the frame for the new scale around the same client.
static void follow_dpi_change(HWND window, UINT dpi, const RECT* suggested) {
    static const auto adjust = reinterpret_cast<AdjustWindowRectForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame = {0, 0, host.width, host.height};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    const DWORD extended = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
    if (adjust == nullptr || !adjust(&frame, style, FALSE, extended, dpi)) return;
    SetWindowPos(window, nullptr, suggested->left, suggested->top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    fit_frame_to_client(window, host.width, host.height);
}

// ---- functions: messages -----------------------------------------------------------------------

static bool extended_key(WPARAM key) {
    return (key >= VK_F1 && key <= VK_F12) || key == VK_UP || key == VK_DOWN || key == VK_LEFT ||
           key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_PRIOR || key == VK_NEXT ||
           key == VK_INSERT || key == VK_DELETE;
}

static int32_t modifiers_now() {
    return (GetKeyState(VK_SHIFT) < 0 ? HOST_MOD_SHIFT : 0) |
           (GetKeyState(VK_CONTROL) < 0 ? HOST_MOD_CTRL : 0) | (GetKeyState(VK_MENU) < 0 ? HOST_MOD_ALT : 0);
}

static void toggle_fullscreen() {
    if (host.flags & HOST_NO_FULLSCREEN) return;
    if (host.fullscreen) {
        ChangeDisplaySettingsA(nullptr, 0);
        host.fullscreen = false;
        return;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); i++) {
        if (static_cast<int>(mode.dmPelsWidth) != host.width ||
            static_cast<int>(mode.dmPelsHeight) != host.height)
            continue;
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        host.fullscreen = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
        if (host.fullscreen) SetWindowPos(host.window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
        return;
    }
}

static void key_message(UINT message, WPARAM key, LPARAM flags) {
    const bool release = message == WM_KEYUP || message == WM_SYSKEYUP;
    const bool repeat = !release && (flags & (1 << 30)) != 0;
    const int32_t scan =
        static_cast<int32_t>((flags >> 16) & 0xFF) + ((flags & (1 << 24)) ? HOST_SCAN_EXTENDED : 0);
    const HostKeyAction action = release ? host_key_release : repeat ? host_key_repeat : host_key_press;
    // Characters come with WM_CHAR; only function and navigation keys read as 255 + scan code.
    host_input_key(action, scan, 0, extended_key(key), modifiers_now());
}

static void char_message(WPARAM character) {
    wchar_t wide = L'?';
    const char ansi = static_cast<char>(character);
    if (MultiByteToWideChar(CP_ACP, 0, &ansi, 1, &wide, 1) != 1) return;
    char oem = 0;
    BOOL defaulted = FALSE;
    if (WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &wide, 1, &oem, 1, nullptr, &defaulted) == 1 &&
        !defaulted) {
        host_input_push_key(static_cast<unsigned char>(oem));
    }
}

static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CLOSE: host_input_close_request(); return 0;  // the window stays open
        case WM_KEYDOWN:
        case WM_KEYUP: key_message(message, w, l); return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (message == WM_SYSKEYDOWN && w == VK_RETURN && !(l & (1 << 30))) toggle_fullscreen();
            key_message(message, w, l);
            return 0;  // no system menu from Alt or F10, no close from Alt+F4
        case WM_CHAR: char_message(w); return 0;
        case WM_SYSCHAR: return 0;
        case WM_SYSCOMMAND:
            if ((w & 0xFFF0) == SC_MAXIMIZE) {
                toggle_fullscreen();
                return 0;
            }
            if ((w & 0xFFF0) == SC_KEYMENU || (w & 0xFFF0) == SC_SCREENSAVE ||
                (w & 0xFFF0) == SC_MONITORPOWER)
                return 0;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            host_input_push_event(message == WM_SETFOCUS ? HOST_EVENT_FOCUS_GAINED : HOST_EVENT_FOCUS_LOST, 0,
                                  0, 0, 0);
            if (host.gdi_mode) InvalidateRect(window, nullptr, FALSE);  // the host's black surface again
            return 0;
        case WM_ACTIVATE:
            // Raised priority only while active; where the system refuses, it stays normal.
            if (host.gdi_mode && (host.flags & HOST_RAISED_PRIORITY)) {
                SetThreadPriority(GetCurrentThread(), LOWORD(w) != WA_INACTIVE ? THREAD_PRIORITY_ABOVE_NORMAL
                                                                               : THREAD_PRIORITY_NORMAL);
            }
            break;
        case WM_PAINT:
            if (host.gdi_mode) {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window, &paint);
                RECT client;
                GetClientRect(window, &client);
                FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                EndPaint(window, &paint);
                return 0;
            }
            break;
        case WM_ERASEBKGND: return 1;
        case MESSAGE_DPI_CHANGED:
            if (!host.fullscreen) follow_dpi_change(window, HIWORD(w), reinterpret_cast<const RECT*>(l));
            return 0;
        case MESSAGE_TITLE: {
            std::lock_guard<std::mutex> hold(host.lock);
            SetWindowTextA(window, host.title);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (!host.tracking_mouse) {
                TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
                host.tracking_mouse = TrackMouseEvent(&track) != 0;
                host_input_push_event(HOST_EVENT_POINTER_ENTER, 0, 0, 0, 0);
            }
            host_input_push_event(HOST_EVENT_MOUSE_MOVE, static_cast<int16_t>(LOWORD(l)),
                                  static_cast<int16_t>(HIWORD(l)),
                                  static_cast<int32_t>(w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)), 0);
            return 0;
        case WM_MOUSELEAVE:
            host.tracking_mouse = false;
            host_input_push_event(HOST_EVENT_POINTER_LEAVE, 0, 0, 0, 0);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK: {
            const bool up = message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP;
            const bool twice =
                message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
            const int32_t button =
                (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK)   ? 1
                : (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP || message == WM_MBUTTONDBLCLK) ? 2
                                                                                                        : 3;
            host_input_push_event(up      ? HOST_EVENT_BUTTON_UP
                                  : twice ? HOST_EVENT_DOUBLE_CLICK
                                          : HOST_EVENT_BUTTON_DOWN,
                                  static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l)), button,
                                  0);
            return 0;
        }
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: {
            POINT at = {static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
            ScreenToClient(window, &at);
            host_input_push_event(message == WM_MOUSEWHEEL ? HOST_EVENT_WHEEL : HOST_EVENT_HWHEEL, at.x, at.y,
                                  GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA, 0);
            return 0;
        }
        default: break;
    }
    return DefWindowProcA(window, message, w, l);
}

// ---- functions: the window ---------------------------------------------------------------------

static void close_window() {
    if (host.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(host.context);
    }
    if (host.dc != nullptr) ReleaseDC(host.window, host.dc);
    if (host.window != nullptr) DestroyWindow(host.window);
    host.context = nullptr;
    host.dc = nullptr;
    host.window = nullptr;
}

static bool create_window(int width, int height, uint32_t flags, char* why, size_t why_size) {
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC | CS_DBLCLKS;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The program's own icon (resource 1), in the sizes the task bar and the title bar show; a
    // program without one (none but the viewers have it) gets the system's.
    window_class.hIcon =
        static_cast<HICON>(LoadImageA(window_class.hInstance, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    window_class.hIconSm =
        static_cast<HICON>(LoadImageA(window_class.hInstance, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    window_class.lpszClassName = "treeview_window";
    RegisterClassExA(&window_class);
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (!(flags & HOST_NO_FULLSCREEN)) style |= WS_MAXIMIZEBOX;
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    POINT pointer = {0, 0};
    GetCursorPos(&pointer);
    MONITORINFO monitor = {sizeof monitor, {}, {}, 0};
    GetMonitorInfoA(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int outer_width = frame.right - frame.left;
    const int outer_height = frame.bottom - frame.top;
    const int x = (monitor.rcMonitor.left + monitor.rcMonitor.right - outer_width) / 2;
    const int y = (monitor.rcMonitor.top + monitor.rcMonitor.bottom - outer_height) / 2;
    char first_title[HOST_TITLE_BYTES + 1];
    {
        std::lock_guard<std::mutex> hold(host.lock);
        std::snprintf(first_title, sizeof first_title, "%s",
                      host.title_given ? host.title : host.program_name);
    }
    host.window = CreateWindowExA(0, window_class.lpszClassName, first_title, style, x, y, outer_width,
                                  outer_height, nullptr, nullptr, window_class.hInstance, nullptr);
    if (host.window == nullptr) {
        std::snprintf(why, why_size, "CreateWindow failed (error %lu)", GetLastError());
        return false;
    }
    fit_frame_to_client(host.window, width, height);  // the frame at the monitor's own scale
    host.dc = GetDC(host.window);
    return true;
}

static bool create_context(char* why, size_t why_size) {
    host.context = wgl_context_open(host.dc, why, why_size);
    return host.context != nullptr;
}

static void window_thread(int width, int height, uint32_t flags) {
    char why[512] = "";
    const bool created = create_window(width, height, flags, why, sizeof why);
    if (created) {
        ShowWindow(host.window, SW_SHOW);
        SetForegroundWindow(host.window);
        UpdateWindow(host.window);
        host.handle.store(host.window);
    } else {
        std::snprintf(host.why, sizeof host.why, "%s", why);
    }
    SetEvent(host.opened);
    if (!created) return;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != MESSAGE_QUIT) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    host.handle.store(nullptr);
    close_window();
}

static bool open_gdi_window(int width, int height, uint32_t flags, char* why, size_t why_size) {
    host.gdi_mode = true;
    host.opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    host.gdi_thread = std::thread(window_thread, width, height, flags);
    WaitForSingleObject(host.opened, INFINITE);
    CloseHandle(host.opened);
    if (host.handle.load() == nullptr) {
        host.gdi_thread.join();
        host.gdi_mode = false;
        std::snprintf(why, why_size, "%s", host.why);
        return false;
    }
    return true;
}

int host_open_window(int width, int height, int depth, int pages, uint32_t flags, int refresh_rate) {
    (void)pages;
    (void)refresh_rate;
    const bool gl = (flags & HOST_OPENGL) != 0 && !host.gdi_driver;
    const char* what = gl ? "an OpenGL window" : "the window";
    char why[512] = "";
    if (host.handle.load() != nullptr) {  // host.window belongs to the GDI mode's window thread
        fail_line(what, "a window is already open");
        return 1;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 15 && depth != 16 && depth != 24 &&
        depth != 32) {
        std::snprintf(why, sizeof why, "colour depth %d is not one of 1, 2, 4, 8, 15, 16, 24, 32", depth);
        fail_line(what, why);
        return 1;
    }
    host.flags = flags;
    host.width = width;
    host.height = height;
    if (!gl) {
        if (!open_gdi_window(width, height, flags, why, sizeof why)) {
            fail_line(what, why);
            return 1;
        }
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &host.screensaver_was_active, 0);
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
        return 0;
    }
    if (!create_window(width, height, flags, why, sizeof why) || !create_context(why, sizeof why)) {
        close_window();
        fail_line(what, why);
        return 1;
    }
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &host.screensaver_was_active, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    ShowWindow(host.window, SW_SHOW);
    SetForegroundWindow(host.window);
    host.handle.store(host.window);
    return 0;
}

void host_set_title(const char* text) {
    {
        std::lock_guard<std::mutex> hold(host.lock);
        std::snprintf(host.title, sizeof host.title, "%s", text != nullptr ? text : "");
        host.title_given = true;
    }
    HWND window = host.handle.load();
    if (window == nullptr) return;  // becomes the first caption
    if (host.gdi_mode) {
        PostMessageA(window, MESSAGE_TITLE, 0, 0);  // set at the window thread's next message pass
    } else {
        SetWindowTextA(window, host.title);  // already the ANSI code page
    }
}

void* host_window_handle() { return host.handle.load(); }

void host_present() {
    if (host.gdi_mode || host.window == nullptr) return;  // in GDI mode host.window is the window thread's
    SwapBuffers(host.dc);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// ---- functions: clock, pause, shutdown ---------------------------------------------------------

double host_seconds() {
    if (host.ticks_only) return static_cast<double>(GetTickCount64()) * 0.001;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * host.seconds_per_tick;
}

void host_sleep_ms(int milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

void host_shutdown(int status) {
    if (host.gdi_mode) {
        PostMessageA(host.handle.load(), MESSAGE_QUIT, 0, 0);
        host.gdi_thread.join();
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, host.screensaver_was_active, nullptr, 0);
    } else if (host.window != nullptr) {
        if (host.fullscreen) ChangeDisplaySettingsA(nullptr, 0);
        close_window();
        host.handle.store(nullptr);
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, host.screensaver_was_active, nullptr, 0);
    }
    host_input_reset();
    std::fflush(nullptr);
    std::exit(status);
}
