// win_locale.cpp - GetLocaleInfoA's thousands separator from the C library's locale data.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "gdi_layer.h"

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

// The separator text in the locale's own code set, as Windows-1252 into data; the byte count
// including the NUL, or 0.
static int convert_separator(const char* text, const char* codeset, char* data, int size) {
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

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    if (locale != LOCALE_USER_DEFAULT || type != LOCALE_STHOUSAND || data == nullptr || size <= 0) return 0;
    // The numeric setting as the environment names it now; its characters are in that locale's own
    // code set, so the character type category is taken from the same name.
    const char* name = "C";
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != 0) {
            name = value;
            break;
        }
    }
    locale_t user = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return 0;
    const char* separator = nl_langinfo_l(THOUSEP, user);
    const char* codeset = nl_langinfo_l(CODESET, user);
    const int result =
        separator != nullptr && codeset != nullptr ? convert_separator(separator, codeset, data, size) : 0;
    freelocale(user);
    return result;
}
