// snapshot_io_win32.cpp - treeview_snapshot's off-screen OpenGL (a hidden WGL window) and PNG
// writing (uncompressed deflate blocks: no compression library ships for this target).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "snapshot_io.h"

// ---- module state ------------------------------------------------------------------------------

static struct {
    HWND window;
    HDC dc;
    HGLRC context;
} wgl;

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
    wgl.window = CreateWindowExA(0, window_class.lpszClassName, "treeview_snapshot", WS_OVERLAPPEDWINDOW, 0, 0,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, window_class.hInstance,
                                 nullptr);  // never shown
    wgl.dc = wgl.window != nullptr ? GetDC(wgl.window) : nullptr;
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    wanted.cDepthBits = 16;
    const int format = wgl.dc != nullptr ? ChoosePixelFormat(wgl.dc, &wanted) : 0;
    PIXELFORMATDESCRIPTOR got = {};
    if (format == 0 || !DescribePixelFormat(wgl.dc, format, sizeof got, &got) || !SetPixelFormat(wgl.dc, format, &got) ||
        got.cDepthBits < 16) {
        std::snprintf(why, why_size, "no OpenGL pixel format with a depth buffer (error %lu)", GetLastError());
        offscreen_gl_close();
        return false;
    }
    wgl.context = wglCreateContext(wgl.dc);
    if (wgl.context == nullptr || !wglMakeCurrent(wgl.dc, wgl.context)) {
        std::snprintf(why, why_size, "no OpenGL context (error %lu)", GetLastError());
        offscreen_gl_close();
        return false;
    }
    return true;
}

void offscreen_gl_close() {
    if (wgl.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(wgl.context);
    }
    if (wgl.dc != nullptr) ReleaseDC(wgl.window, wgl.dc);
    if (wgl.window != nullptr) DestroyWindow(wgl.window);
    wgl = {};
}

// ---- functions: PNG ----------------------------------------------------------------------------

static uint32_t crc_of(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFF) {
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

static void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

static void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc_of(body.data(), body.size()) ^ 0xFFFFFFFF);
}

static std::vector<uint8_t> encode(const uint8_t* rgb, int width, int height) {
    std::vector<uint8_t> raw;  // each row: filter type 0, then the row
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb + static_cast<size_t>(y) * width * 3, rgb + static_cast<size_t>(y + 1) * width * 3);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + length >= raw.size() ? 1 : 0);  // stored block, last one marked
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + length));
        if (raw.empty()) break;
    }
    put32(zlib, b << 16 | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

bool write_png(const char* path, const uint8_t* rgb, int width, int height, char* why, size_t why_size) {
    const std::vector<uint8_t> png = encode(rgb, width, height);
    const std::string temporary = std::string(path) + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) &&
              written == png.size();
    if (file != INVALID_HANDLE_VALUE) ok = CloseHandle(file) && ok;
    if (!ok || !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
        std::snprintf(why, why_size, "cannot write %s (error %lu)", path, GetLastError());
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}
