// win_locale.cpp - GetLocaleInfoA's thousands separator from the C library's locale data; its text
// is converted to Windows-1252 by win_locale_iconv.cpp (iconv) or, where the only code set is
// UTF-8 (the web build), by win_locale_utf8.cpp.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <initializer_list>

#include "gdi_layer.h"
#include "win_locale.h"

// ---- functions ---------------------------------------------------------------------------------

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
        separator != nullptr && codeset != nullptr ? locale_text_to_ansi(separator, codeset, data, size) : 0;
    freelocale(user);
    return result;
}
