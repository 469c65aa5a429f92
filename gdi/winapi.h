// winapi.h - the few Windows API calls the viewers make, written for platforms that lack them.
// Names, signatures and return conventions are the Windows ones, so a viewer's source builds
// unchanged against the real API; on Windows a header of the same name includes the system's.
//
// GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, size): the user's thousands
// separator from the C library's numeric setting (LC_ALL, then LC_NUMERIC, then LANG), read anew
// on every call without touching the process's own locale, in Windows-1252 (a no-break or narrow
// no-break space gives 0xA0). Returns the bytes written including the NUL, or 0 when the setting
// cannot be read, has no Windows-1252 form or does not fit. Other queries fail with 0.
#pragma once

#include <cstdint>

typedef uint32_t LCID;
typedef uint32_t LCTYPE;
typedef char* LPSTR;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
