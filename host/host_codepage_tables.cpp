// host_codepage_tables.cpp - the host's code-page conversions by tables (codepage_tables.h), for
// the web build, whose only codeset is UTF-8: iconv there links every character set it knows.
// Gives what host_codepage_iconv.cpp gives on Linux (tests/codepage_tables_test.cpp checks every
// byte against the C library's iconv). Single-threaded use only, as on the web page.
#include <cstring>

#include "codepage_tables.h"
#include "host_input.h"

// ---- module state ------------------------------------------------------------------------------

// clang-format off
const uint16_t WINDOWS_1252_HIGH[128] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0: Latin-1 from here on
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

const uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};
// clang-format on

// ---- functions ---------------------------------------------------------------------------------

int32_t utf8_one_character(const char* utf8, size_t length) {
    if (length == 0) return -1;
    const unsigned char lead = static_cast<unsigned char>(utf8[0]);
    const size_t need = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4                     ? 4
                                                                         : 0;
    if (need == 0 || length != need) return -1;
    uint32_t character = need == 1 ? lead : lead & (0x7F >> need);
    for (size_t i = 1; i < need; i++) {
        const unsigned char next = static_cast<unsigned char>(utf8[i]);
        if ((next & 0xC0) != 0x80) return -1;
        character = character << 6 | (next & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < smallest[need] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return -1;
    return static_cast<int32_t>(character);
}

int codepage_byte(const uint16_t* high, uint32_t character) {
    if (character < 0x80) return static_cast<int>(character);
    for (int i = 0; i < 128; i++)
        if (high[i] != 0 && high[i] == character) return 0x80 + i;
    return -1;
}

// Appends one character as UTF-8 if it fits in the room left (keeping one byte for the NUL).
static bool append_utf8(uint32_t character, char*& out, size_t& room) {
    char bytes[3];
    size_t count = 0;
    if (character < 0x80) {
        bytes[count++] = static_cast<char>(character);
    } else if (character < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | character >> 6);
        bytes[count++] = static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xE0 | character >> 12);
        bytes[count++] = static_cast<char>(0x80 | (character >> 6 & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (character & 0x3F));
    }
    if (count > room) return false;
    std::memcpy(out, bytes, count);
    out += count;
    room -= count;
    return true;
}

void host_ansi_to_utf8(const char* ansi, char* out, size_t out_size) {
    const size_t length = strnlen(ansi, HOST_TITLE_BYTES);
    char* to = out;
    size_t room = out_size - 1;
    for (size_t i = 0; i < length; i++) {
        const unsigned char byte = static_cast<unsigned char>(ansi[i]);
        const uint32_t character = byte < 0x80 ? byte : WINDOWS_1252_HIGH[byte - 0x80];
        if (!append_utf8(character != 0 || byte == 0 ? character : '?', to, room)) break;
    }
    *to = 0;
}

int host_utf8_char_to_oem(const char* utf8, size_t length) {
    const int32_t character = utf8_one_character(utf8, length);
    return character < 0 ? -1 : codepage_byte(CP437_HIGH, static_cast<uint32_t>(character));
}
