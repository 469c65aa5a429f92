// codepage_tables.h - Windows-1252 and code page 437 as tables, and one UTF-8 character decoded:
// for a platform whose C library's iconv would bring every character set's tables with it (the
// web build: about 120 KB of its download, CJK included, for two code pages).
#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode character of each byte from 0x80 to 0xFF; 0 where the code page has none
// (Windows-1252's 0x81, 0x8D, 0x8F, 0x90, 0x9D). Bytes below 0x80 are ASCII in both.
extern const uint16_t WINDOWS_1252_HIGH[128];
extern const uint16_t CP437_HIGH[128];

// The one character that length bytes of UTF-8 hold, or -1 when they hold anything else
// (malformed, overlong, a surrogate, more than one character).
int32_t utf8_one_character(const char* utf8, size_t length);
// The byte of a Unicode character in a code page given by its high half; -1 when it has none.
int codepage_byte(const uint16_t* high, uint32_t character);
