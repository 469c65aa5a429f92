// win_locale.h - what GetLocaleInfoA (win_locale.cpp) asks of a code-set converter.
#pragma once

// text, in the code set named codeset, as Windows-1252 into data (size bytes); the byte count
// including the NUL, or 0 when it does not fit or a character has no Windows-1252 form.
int locale_text_to_ansi(const char* text, const char* codeset, char* data, int size);
