// host_input.h - the parts of the host shared by every backend: the key buffer, the event queue
// and the code-page conversions. Thread-safe: a backend's window thread fills the buffers while the
// viewer's thread drains them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"

// PC scan codes (set 1) the key rules single out.
constexpr int32_t HOST_SCAN_F10 = 0x44;
constexpr int32_t HOST_SCAN_EXTENDED = 0x100;  // added for keys of the extended (E0) group

enum HostKeyAction : uint8_t { host_key_press, host_key_repeat, host_key_release };

// One key transition. scan is the PC scan code (0 when the key has none); character the code
// page 437 character a non-text key types (Escape 27, Enter 13, ...) or 0; extended says that the
// key reads as 255 then its scan code (function and navigation keys). Printable characters come
// through host_input_text instead.
void host_input_key(HostKeyAction action, int32_t scan, int32_t character, bool extended, int32_t modifiers);
// Typed text in UTF-8: each character with a code page 437 form enters the key buffer.
void host_input_text(const char* utf8);
void host_input_close_request();
void host_input_push_key(uint32_t code);
void host_input_push_event(int32_t type, int32_t d0, int32_t d1, int32_t d2, int32_t d3);
void host_input_reset();

// host_read_key and host_next_event are served from the buffers by this module. In the web build
// both first call host_web_before_read (host/web), which may pause there to hold a frame: a direct
// call, since the pause (ASYNCIFY, built to ignore indirect calls) unwinds only through those.
#ifdef __EMSCRIPTEN__
void host_web_before_read();
#endif

// Windows-1252 text, at most HOST_TITLE_BYTES of it, to NUL-terminated UTF-8. Bytes with no
// character (0x81, 0x8D, 0x8F, 0x90, 0x9D) become '?'. out_size must be at least
// 3 * HOST_TITLE_BYTES + 1.
void host_ansi_to_utf8(const char* ansi, char* out, size_t out_size);
constexpr size_t HOST_TITLE_UTF8_SIZE = 3 * HOST_TITLE_BYTES + 1;
// One UTF-8 character to code page 437: the byte, or -1 when it has no form there.
int host_utf8_char_to_oem(const char* utf8, size_t length);
