// win_locale_utf8.cpp - the thousands separator's text to Windows-1252 (win_locale.h) where the
// C library's only code sets are UTF-8 and ASCII (the web build, whose iconv would link every
// character set it knows): by the host's table (codepage_tables.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codepage_tables.h"
#include "win_locale.h"

// ---- functions ---------------------------------------------------------------------------------

static size_t utf8_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

int locale_text_to_ansi(const char* text, const char* codeset, char* data, int size) {
    const bool ascii = std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
    if (!ascii && std::strcmp(codeset, "UTF-8") != 0) return 0;
    const size_t length = std::strlen(text);
    int written = 0;
    for (size_t at = 0; at < length;) {
        const size_t count = std::min(utf8_length(static_cast<unsigned char>(text[at])), length - at);
        const int32_t character = utf8_one_character(text + at, count);
        if (character < 0 || (ascii && character >= 0x80)) return 0;
        // No-break spaces read as Windows-1252's one, as the iconv conversion gives them.
        const int byte = character == 0x202F ? 0xA0 : codepage_byte(WINDOWS_1252_HIGH, static_cast<uint32_t>(character));
        if (byte < 0 || written + 1 >= size) return 0;
        data[written++] = static_cast<char>(byte);
        at += count;
    }
    data[written] = 0;
    return written + 1;
}
