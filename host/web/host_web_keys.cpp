// host_web_keys.cpp - the page's keyboard and focus events to PC scan codes, characters and the
// shared key rules (host_input.cpp), as the desktop backends give them.
//
// Keys are taken from the whole page (window), so the canvas needs no focus of its own. The key's
// position on the keyboard (KeyboardEvent.code) gives the scan code, its text (KeyboardEvent.key)
// the character in code page 437. The browser keeps its own keys: with Ctrl or Meta held, and
// F5, F11 and F12, the page does not take the key from it (it still reaches the program). A tap
// on the page (shell.html passes touch and pen presses, never the mouse's) is read as Space.
// Depends on emscripten's html5.h.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "host_web.h"

// ---- types -------------------------------------------------------------------------------------

struct WebScanEntry {
    const char* code;  // KeyboardEvent.code
    int16_t pc;        // PC scan code, HOST_SCAN_EXTENDED added for the E0 group
    bool extended;     // reads as 255 then the scan code
};

// ---- module state ------------------------------------------------------------------------------

static constexpr WebScanEntry SCAN_TABLE[] = {
    {"Escape", 0x01, false},
    {"Digit1", 0x02, false},
    {"Digit2", 0x03, false},
    {"Digit3", 0x04, false},
    {"Digit4", 0x05, false},
    {"Digit5", 0x06, false},
    {"Digit6", 0x07, false},
    {"Digit7", 0x08, false},
    {"Digit8", 0x09, false},
    {"Digit9", 0x0A, false},
    {"Digit0", 0x0B, false},
    {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},
    {"Backspace", 0x0E, false},
    {"Tab", 0x0F, false},
    {"KeyQ", 0x10, false},
    {"KeyW", 0x11, false},
    {"KeyE", 0x12, false},
    {"KeyR", 0x13, false},
    {"KeyT", 0x14, false},
    {"KeyY", 0x15, false},
    {"KeyU", 0x16, false},
    {"KeyI", 0x17, false},
    {"KeyO", 0x18, false},
    {"KeyP", 0x19, false},
    {"BracketLeft", 0x1A, false},
    {"BracketRight", 0x1B, false},
    {"Enter", 0x1C, false},
    {"ControlLeft", 0x1D, false},
    {"KeyA", 0x1E, false},
    {"KeyS", 0x1F, false},
    {"KeyD", 0x20, false},
    {"KeyF", 0x21, false},
    {"KeyG", 0x22, false},
    {"KeyH", 0x23, false},
    {"KeyJ", 0x24, false},
    {"KeyK", 0x25, false},
    {"KeyL", 0x26, false},
    {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},
    {"Backquote", 0x29, false},
    {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},
    {"KeyZ", 0x2C, false},
    {"KeyX", 0x2D, false},
    {"KeyC", 0x2E, false},
    {"KeyV", 0x2F, false},
    {"KeyB", 0x30, false},
    {"KeyN", 0x31, false},
    {"KeyM", 0x32, false},
    {"Comma", 0x33, false},
    {"Period", 0x34, false},
    {"Slash", 0x35, false},
    {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false},
    {"AltLeft", 0x38, false},
    {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},
    {"F1", 0x3B, true},
    {"F2", 0x3C, true},
    {"F3", 0x3D, true},
    {"F4", 0x3E, true},
    {"F5", 0x3F, true},
    {"F6", 0x40, true},
    {"F7", 0x41, true},
    {"F8", 0x42, true},
    {"F9", 0x43, true},
    {"F10", 0x44, true},
    {"NumLock", 0x45, false},
    {"ScrollLock", 0x46, false},
    {"Numpad7", 0x47, false},
    {"Numpad8", 0x48, false},
    {"Numpad9", 0x49, false},
    {"NumpadSubtract", 0x4A, false},
    {"Numpad4", 0x4B, false},
    {"Numpad5", 0x4C, false},
    {"Numpad6", 0x4D, false},
    {"NumpadAdd", 0x4E, false},
    {"Numpad1", 0x4F, false},
    {"Numpad2", 0x50, false},
    {"Numpad3", 0x51, false},
    {"Numpad0", 0x52, false},
    {"NumpadDecimal", 0x53, false},
    {"IntlBackslash", 0x56, false},
    {"F11", 0x57, true},
    {"F12", 0x58, true},
    {"NumpadEnter", 0x11C, false},
    {"ControlRight", 0x11D, false},
    {"NumpadDivide", 0x135, false},
    {"PrintScreen", 0x137, false},
    {"AltRight", 0x138, false},
    {"Pause", 0x145, false},
    {"Home", 0x147, true},
    {"ArrowUp", 0x148, true},
    {"PageUp", 0x149, true},
    {"ArrowLeft", 0x14B, true},
    {"ArrowRight", 0x14D, true},
    {"End", 0x14F, true},
    {"ArrowDown", 0x150, true},
    {"PageDown", 0x151, true},
    {"Insert", 0x152, true},
    {"Delete", 0x153, true},
    {"MetaLeft", 0x15B, false},
    {"MetaRight", 0x15C, false},
    {"ContextMenu", 0x15D, false},
};

// ---- functions ---------------------------------------------------------------------------------

static WebScanEntry scan_of(const char* code) {
    for (const WebScanEntry& entry : SCAN_TABLE) {
        if (std::strcmp(entry.code, code) == 0) return entry;
    }
    return {code, 0, false};
}

// The control character a non-text key types, or 0 (printable keys come as text).
static int32_t control_character(const EmscriptenKeyboardEvent& key) {
    const char* name = key.key;
    if (std::strcmp(name, "Escape") == 0) return 27;
    if (std::strcmp(name, "Enter") == 0) return 13;
    if (std::strcmp(name, "Backspace") == 0) return 8;
    if (std::strcmp(name, "Tab") == 0) return 9;
    if (key.ctrlKey && name[0] != 0 && name[1] == 0) {
        const char letter = name[0] | 0x20;
        if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
    }
    return 0;
}

// A key's text: one character (KeyboardEvent.key names other keys with whole words).
static bool is_one_character(const char* utf8) {
    const unsigned char lead = static_cast<unsigned char>(utf8[0]);
    if (lead == 0) return false;
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    return std::strlen(utf8) == length;
}

static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* key, void*) {
    const WebScanEntry scan = scan_of(key->code);
    const int32_t modifiers = (key->shiftKey ? HOST_MOD_SHIFT : 0) | (key->ctrlKey ? HOST_MOD_CTRL : 0) |
                              (key->altKey ? HOST_MOD_ALT : 0);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    const HostKeyAction action = !down ? host_key_release : key->repeat ? host_key_repeat : host_key_press;
    const int32_t character = control_character(*key);
    host_input_key(action, scan.pc, character, scan.extended, modifiers);
    if (down && character == 0 && !key->altKey && !key->ctrlKey && !key->metaKey &&
        is_one_character(key->key))
        host_input_text(key->key);
    if (action == host_key_press) {
        host.key_pressed = true;
        host.key_presses++;
    }
    const bool browsers_own = key->ctrlKey || key->metaKey || std::strcmp(key->code, "F5") == 0 ||
                              std::strcmp(key->code, "F11") == 0 || std::strcmp(key->code, "F12") == 0;
    return browsers_own ? EM_FALSE : EM_TRUE;  // true: the browser does nothing with it
}

static EM_BOOL on_focus(int type, const EmscriptenFocusEvent*, void*) {
    // A held frame waits for a key alone: the focus the key's arrival may bring would be read
    // first and cost another frame.
    if (host.holding) return EM_FALSE;
    host_input_push_event(type == EMSCRIPTEN_EVENT_FOCUS ? HOST_EVENT_FOCUS_GAINED : HOST_EVENT_FOCUS_LOST, 0,
                          0, 0, 0);
    return EM_FALSE;
}

static bool listening = false;

// A touch or pen going down (down = 1) or up on the page, from shell.html: a press of Space, as
// a phone has no keyboard to end or release a page with.
extern "C" EMSCRIPTEN_KEEPALIVE void host_web_tap(int down) {
    if (!listening) return;
    constexpr int32_t SPACE = 0x39;
    host_input_key(down ? host_key_press : host_key_release, SPACE, 0, false, 0);
    if (!down) return;
    host_input_text(" ");
    host.key_pressed = true;
    host.key_presses++;
}

void host_web_listen_for_keys() {
    listening = true;
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, true, on_key);
    emscripten_set_keyup_callback(page, nullptr, true, on_key);
    // In the bubbling phase: the page's own focus changes, not each of its elements'.
    emscripten_set_focus_callback(page, nullptr, false, on_focus);
    emscripten_set_blur_callback(page, nullptr, false, on_focus);
}

void host_web_stop_listening() {
    listening = false;
    const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(page, nullptr, true, nullptr);
    emscripten_set_keyup_callback(page, nullptr, true, nullptr);
    emscripten_set_focus_callback(page, nullptr, false, nullptr);
    emscripten_set_blur_callback(page, nullptr, false, nullptr);
}
