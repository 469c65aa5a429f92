// host_input.cpp - key buffer, event queue and code pages shared by the host backends.
#include "host_input.h"

#include <cstring>
#include <mutex>

// ---- module state ------------------------------------------------------------------------------

static struct {
    // Held for every access to the two rings, as the pushing and the reading side may be different
    // threads.
    std::mutex lock;
    uint32_t keys[HOST_KEY_BUFFER_SIZE];
    // Each ring keeps the index of its oldest entry and a count; the next free slot is (first +
    // count) modulo the size.
    int key_first;
    int key_count;
    WindowEvent events[HOST_EVENT_QUEUE_SIZE];
    int event_first;
    int event_count;
    // host_read_key returns a pointer to this buffer, so its text lasts only until the next call.
    char key_text[3];
} input;

// Called before the lock is taken: the web build may pause in here, and the mutex must not stay
// held meanwhile.
static void before_read() {
#ifdef __EMSCRIPTEN__
    host_web_before_read();
#endif
}

// ---- key buffer and event queue ----------------------------------------------------------------

void host_input_push_key(uint32_t code) {
    std::lock_guard<std::mutex> hold(input.lock);
    // When full, the oldest key is dropped to make room, so a push never blocks or fails.
    if (input.key_count == HOST_KEY_BUFFER_SIZE) {
        input.key_first = (input.key_first + 1) % HOST_KEY_BUFFER_SIZE;
        input.key_count--;
    }
    input.keys[(input.key_first + input.key_count) % HOST_KEY_BUFFER_SIZE] = code;
    input.key_count++;
}

void host_input_push_event(int32_t type, int32_t d0, int32_t d1, int32_t d2, int32_t d3) {
    std::lock_guard<std::mutex> hold(input.lock);
    if (input.event_count == HOST_EVENT_QUEUE_SIZE) {
        input.event_first = (input.event_first + 1) % HOST_EVENT_QUEUE_SIZE;
        input.event_count--;
    }
    input.events[(input.event_first + input.event_count) % HOST_EVENT_QUEUE_SIZE] = {type, {d0, d1, d2, d3}};
    input.event_count++;
}

void host_input_reset() {
    std::lock_guard<std::mutex> hold(input.lock);
    input.key_first = input.key_count = 0;
    input.event_first = input.event_count = 0;
}

const char* host_read_key() {
    before_read();
    std::lock_guard<std::mutex> hold(input.lock);
    char* text = input.key_text;
    text[0] = text[1] = text[2] = 0;
    if (input.key_count == 0) return text;
    const uint32_t code = input.keys[input.key_first];
    input.key_first = (input.key_first + 1) % HOST_KEY_BUFFER_SIZE;
    input.key_count--;
    // The low byte comes first and a second byte only for codes above 0xFF. Home, scan 0x147, is
    // stored as 0x47FF and reads as 0xFF, 0x47.
    text[0] = static_cast<char>(code & 0xFF);
    if (code > 0xFF) text[1] = static_cast<char>(code >> 8);
    return text;
}

// Returns 1 with the oldest event removed and copied out, or 0 with the record left untouched.
int host_next_event(WindowEvent* record) {
    before_read();
    std::lock_guard<std::mutex> hold(input.lock);
    if (input.event_count == 0) return 0;
    *record = input.events[input.event_first];
    input.event_first = (input.event_first + 1) % HOST_EVENT_QUEUE_SIZE;
    input.event_count--;
    return 1;
}

// ---- key rules ---------------------------------------------------------------------------------

void host_input_key(HostKeyAction action, int32_t scan, int32_t character, bool extended, int32_t modifiers) {
    const bool alt = (modifiers & HOST_MOD_ALT) != 0;
    // F10, like Alt, is the window system's menu key: no key press for the viewers.
    const int32_t type = action == host_key_release     ? HOST_EVENT_KEY_OTHER
                         : action == host_key_repeat    ? HOST_EVENT_KEY_REPEAT
                         : alt || scan == HOST_SCAN_F10 ? HOST_EVENT_KEY_OTHER
                                                        : HOST_EVENT_KEY_DOWN;
    // The event is queued for every transition, including those that put nothing in the key buffer
    // below.
    host_input_push_event(type, scan, character, modifiers, action == host_key_release ? 1 : 0);
    // Alt combinations are the window system's (Alt+Enter, Alt+F4): they type nothing.
    if (action == host_key_release || alt || scan == HOST_SCAN_F10) return;
    if (extended && scan != 0) {
        host_input_push_key(0xFF | static_cast<uint32_t>(scan & 0xFF) << 8);
    } else if (character > 0 && character < 256) {
        host_input_push_key(static_cast<uint32_t>(character));
    }
}

// Feeds both queues, so a viewer that reads only keys or only events still learns of the request.
void host_input_close_request() {
    host_input_push_key(HOST_CLOSE_KEY);
    host_input_push_event(HOST_EVENT_CLOSE, 0, 0, 0, 0);
}

static size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray continuation byte: skipped on its own
}

void host_input_text(const char* utf8) {
    const size_t total = std::strlen(utf8);
    for (size_t at = 0; at < total;) {
        size_t length = utf8_length(static_cast<unsigned char>(utf8[at]));
        // A sequence cut off by the end of the string is shortened, so the conversion never reads
        // past the terminator.
        if (at + length > total) length = total - at;
        const int oem = host_utf8_char_to_oem(utf8 + at, length);
        // Characters without a code page 437 form return -1 and are left out.
        if (oem > 0) host_input_push_key(static_cast<uint32_t>(oem));
        at += length;
    }
}
