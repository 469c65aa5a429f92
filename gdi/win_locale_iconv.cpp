// win_locale_iconv.cpp - the thousands separator's text from its locale's code set to
// Windows-1252, through the C library's iconv (win_locale.h).
#include <iconv.h>

#include <cstdint>
#include <cstring>

#include "win_locale.h"

// ---- functions ---------------------------------------------------------------------------------

// One Unicode character to its Windows-1252 byte; -1 when it has none.
static int unicode_to_ansi(uint32_t character, iconv_t to_ansi) {
    if (character == 0x00A0 || character == 0x202F) return 0xA0;
    char in_bytes[4];
    std::memcpy(in_bytes, &character, sizeof in_bytes);  // UCS-4 in the machine's order
    char* in = in_bytes;
    size_t in_left = sizeof in_bytes;
    char out_byte = 0;
    char* out = &out_byte;
    size_t out_left = 1;
    if (iconv(to_ansi, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) || out_left != 0) return -1;
    return static_cast<unsigned char>(out_byte);
}

int locale_text_to_ansi(const char* text, const char* codeset, char* data, int size) {
    iconv_t to_ucs4 = iconv_open("WCHAR_T", codeset);
    if (to_ucs4 == reinterpret_cast<iconv_t>(-1)) return 0;
    iconv_t to_ansi = iconv_open("WINDOWS-1252", "WCHAR_T");
    if (to_ansi == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(to_ucs4);
        return 0;
    }
    uint32_t characters[64];
    char* in = const_cast<char*>(text);
    size_t in_left = std::strlen(text);
    char* out = reinterpret_cast<char*>(characters);
    size_t out_left = sizeof characters;
    const bool decoded = iconv(to_ucs4, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1);
    const size_t count = (sizeof characters - out_left) / sizeof characters[0];
    int written = 0;
    if (decoded && static_cast<size_t>(size) > count) {
        for (size_t i = 0; i < count; i++) {
            const int byte = unicode_to_ansi(characters[i], to_ansi);
            if (byte < 0) {
                written = -1;
                break;
            }
            data[written++] = static_cast<char>(byte);
        }
    } else {
        written = -1;
    }
    iconv_close(to_ansi);
    iconv_close(to_ucs4);
    if (written < 0) return 0;
    data[written] = 0;
    return written + 1;
}
