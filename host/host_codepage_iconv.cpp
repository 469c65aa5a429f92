// host_codepage_iconv.cpp - the host's code-page conversions through the C library's iconv.
#include <iconv.h>

#include <cstring>
#include <mutex>

#include "host_input.h"

// ---- module state ------------------------------------------------------------------------------

static struct {
    // Held through each conversion, not just the opening, because an iconv descriptor carries
    // state and cannot serve two threads at once.
    std::mutex lock;
    iconv_t to_utf8;  // from Windows-1252
    iconv_t to_oem;   // from UTF-8 to code page 437
    bool opened;
} codepages;

// ---- functions -------------------------------------------------------------------------------

static void open_codepages() {
    // The caller holds the lock. A failed iconv_open also counts as opened: it is not tried again,
    // and the invalid descriptor sends the callers to their fallbacks.
    if (codepages.opened) return;
    codepages.to_utf8 = iconv_open("UTF-8", "WINDOWS-1252");
    codepages.to_oem = iconv_open("CP437", "UTF-8");
    codepages.opened = true;
}

void host_ansi_to_utf8(const char* ansi, char* out, size_t out_size) {
    std::lock_guard<std::mutex> hold(codepages.lock);
    open_codepages();
    size_t in_left = strnlen(ansi, HOST_TITLE_BYTES);
    char* in = const_cast<char*>(ansi);
    char* dst = out;
    // One byte is kept for the closing zero, so out_size must be at least 1.
    size_t out_left = out_size - 1;
    while (in_left > 0 && out_left > 0) {
        const unsigned char byte = static_cast<unsigned char>(*in);
        size_t converted = static_cast<size_t>(-1);
        if (codepages.to_utf8 != reinterpret_cast<iconv_t>(-1)) {
            // Converting one byte at a time confines a failure to that byte, which becomes a
            // question mark. iconv advances these copies; the loop itself steps the input.
            char* one = in;
            size_t one_left = 1;
            converted = iconv(codepages.to_utf8, &one, &one_left, &dst, &out_left);
        } else if (byte < 0x80) {
            *dst++ = static_cast<char>(byte);
            out_left--;
            converted = 0;
        }
        if (converted == static_cast<size_t>(-1)) {
            if (out_left == 0) break;
            *dst++ = '?';
            out_left--;
        }
        in++;
        in_left--;
    }
    *dst = 0;
}

int host_utf8_char_to_oem(const char* utf8, size_t length) {
    std::lock_guard<std::mutex> hold(codepages.lock);
    open_codepages();
    if (length == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) return static_cast<unsigned char>(utf8[0]);
    if (codepages.to_oem == reinterpret_cast<iconv_t>(-1)) return -1;
    char buffer[4];
    char* in = const_cast<char*>(utf8);
    size_t in_left = length;
    char* dst = buffer;
    size_t out_left = sizeof buffer;
    // Returns the descriptor to its initial state, so nothing carries over from an earlier call.
    iconv(codepages.to_oem, nullptr, nullptr, nullptr, nullptr);
    // Exactly one output byte is accepted: C3 A9 (e acute) gives 0x82, while empty input or two
    // characters give -1.
    if (iconv(codepages.to_oem, &in, &in_left, &dst, &out_left) == static_cast<size_t>(-1) ||
        dst != buffer + 1)
        return -1;
    // The unsigned cast keeps codes from 128 up positive, distinct from the -1 of a failure.
    return static_cast<unsigned char>(buffer[0]);
}
