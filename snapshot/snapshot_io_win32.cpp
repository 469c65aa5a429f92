// snapshot_io_win32.cpp - treeview_snapshot's off-screen OpenGL (a hidden WGL window), its command
// line in UTF-8 and its output file on Windows (disk files replaced through a temporary, devices
// written in place, "-" to the standard output handle as it is). Names go to the file system
// through the wide calls, converted from UTF-8, so every name reaches it exactly as typed.
// Depends on USER32, GDI32, opengl32 and SHELL32 (CommandLineToArgvW).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "snapshot_io.h"
#include "wgl_context.h"

// ---- module state ------------------------------------------------------------------------------

static struct {
    // Static storage starts these as null, and null means not held; offscreen_gl_close relies on
    // that after a partial open.
    HWND window;
    HDC dc;
    HGLRC context;
} wgl;

// ---- functions: the command line ---------------------------------------------------------------

void utf8_arguments(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;  // then the C runtime's arguments stand
    texts.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0) {
            std::fprintf(stderr, "treeview_snapshot: argument %d is not valid Unicode text\n", i);
            std::exit(2);
        }
        texts[i].resize(static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, texts[i].data(), bytes, nullptr,
                            nullptr);
        texts[i].pop_back();  // the terminating zero, which the string keeps anyway
    }
    LocalFree(wide);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argc = count;
    *argv = pointers.data();
}

// A UTF-8 name as the wide calls take it (every name here came through utf8_arguments: valid).
static std::wstring wide(const char* utf8) {
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text.data(), count);
    text.pop_back();
    return text;
}

// ---- functions: OpenGL -------------------------------------------------------------------------

bool offscreen_gl_open(int width, int height, char* why, size_t why_size) {
    WNDCLASSA window_class = {};
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "treeview_snapshot";
    RegisterClassA(&window_class);
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    wgl.window = CreateWindowExA(0, window_class.lpszClassName, "treeview_snapshot", WS_OVERLAPPEDWINDOW, 0,
                                 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 window_class.hInstance,
                                 nullptr);  // never shown
    wgl.dc = wgl.window != nullptr ? GetDC(wgl.window) : nullptr;
    wgl.context = wgl_context_open(wgl.dc, why, why_size);
    if (wgl.context == nullptr) {
        offscreen_gl_close();
        return false;
    }
    return true;
}

// Goes in reverse order of opening: the context stops being current before it is deleted, and the
// DC is released while its window still exists.
void offscreen_gl_close() {
    if (wgl.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(wgl.context);
    }
    if (wgl.dc != nullptr) ReleaseDC(wgl.window, wgl.dc);
    if (wgl.window != nullptr) DestroyWindow(wgl.window);
    wgl = {};
}

// ---- functions: the output file ----------------------------------------------------------------

static bool say(char* why, size_t why_size, const char* path) {
    char reason[32];
    std::snprintf(reason, sizeof reason, "error %lu", GetLastError());
    describe_write_failure(why, why_size, path, reason);
    return false;
}

// A device (NUL, a console, a pipe) is written in place; a disk file is replaced.
static bool is_device(const char* path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool device = GetFileType(file) != FILE_TYPE_DISK;
    CloseHandle(file);
    return device;
}

// WriteFile counts in a DWORD, so large buffers go out in pieces of at most 1 GiB: 2.5 GiB takes
// at least three calls. A call that writes less just moves the start forward, and one that writes
// nothing ends the loop as a failure.
static bool write_handle(HANDLE file, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// A short name in path's folder, so that a name as long as the file system allows still has one.
static std::string temporary_beside(const char* path) {
    const std::string whole = path;
    // The colon counts as a separator so that a drive prefix is kept: in process 1234, "C:a.png"
    // gives "C:treeview_snapshot.1234.tmp". A bare name gives a temporary in the current folder.
    const size_t end = whole.find_last_of("/\\:");
    return (end == std::string::npos ? std::string() : whole.substr(0, end + 1)) + "treeview_snapshot." +
           std::to_string(GetCurrentProcessId()) + ".tmp";
}

static bool is_standard_output(const char* path) { return std::strcmp(path, "-") == 0; }

bool output_writable(const char* path, char* why, size_t why_size) {
    if (is_standard_output(path)) {
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out != INVALID_HANDLE_VALUE && out != nullptr) return true;
        SetLastError(ERROR_INVALID_HANDLE);
        return say(why, why_size, "standard output");
    }
    if (is_device(path)) return true;
    const std::string probe = temporary_beside(path);
    HANDLE file = CreateFileW(wide(probe.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return say(why, why_size, path);
    CloseHandle(file);
    return true;
}

bool write_output(const char* path, const uint8_t* bytes, size_t size, char* why, size_t why_size) {
    if (is_standard_output(path)) {
        return write_handle(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size) ||
               say(why, why_size, "standard output");
    }
    if (is_device(path)) {
        HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        const bool ok = file != INVALID_HANDLE_VALUE && write_handle(file, bytes, size);
        if (file != INVALID_HANDLE_VALUE && !CloseHandle(file)) return say(why, why_size, path);
        return ok || say(why, why_size, path);
    }
    const std::string temporary = temporary_beside(path);
    HANDLE file = CreateFileW(wide(temporary.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE && write_handle(file, bytes, size) && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE) ok = CloseHandle(file) && ok;
    if (!ok || !MoveFileExW(wide(temporary.c_str()).c_str(), wide(path).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        say(why, why_size, path);
        DeleteFileW(wide(temporary.c_str()).c_str());
        return false;
    }
    return true;
}
