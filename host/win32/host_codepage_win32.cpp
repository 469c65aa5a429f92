// host_codepage_win32.cpp - the host's code-page conversions through the Windows API.
#include <windows.h>

#include <cstring>

#include "host_input.h"

// Bytes Windows-1252 leaves undefined; they read as '?' on every platform.
static bool undefined_in_1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

void host_ansi_to_utf8(const char* ansi, char* out, size_t out_size) {
    size_t used = 0;
    const size_t length = strnlen(ansi, HOST_TITLE_BYTES);
    for (size_t i = 0; i < length && used + 4 < out_size; i++) {
        const unsigned char byte = static_cast<unsigned char>(ansi[i]);
        wchar_t wide = L'?';
        if (!undefined_in_1252(byte)) MultiByteToWideChar(1252, 0, ansi + i, 1, &wide, 1);
        used += static_cast<size_t>(WideCharToMultiByte(
            CP_UTF8, 0, &wide, 1, out + used, static_cast<int>(out_size - used - 1), nullptr, nullptr));
    }
    out[used] = 0;
}

int host_utf8_char_to_oem(const char* utf8, size_t length) {
    if (length == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) return static_cast<unsigned char>(utf8[0]);
    wchar_t wide[2];
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, static_cast<int>(length), wide, 2);
    if (units != 1) return -1;  // invalid, or outside the basic plane: no code page 437 form
    char oem = 0;
    BOOL defaulted = FALSE;
    if (WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, wide, 1, &oem, 1, nullptr, &defaulted) != 1 ||
        defaulted)
        return -1;
    return static_cast<unsigned char>(oem);
}
