// The key buffer, the event queue and the code-page rules shared by the host backends.
#include <gtest/gtest.h>

#include <string>

#include "host_input.h"

namespace {

// Feeds keys, text, window events and close requests into the host input functions, then drains
// the key buffer and the event queue to see what arrived. Both are state shared by the whole
// process, so the fixture resets them before each test. An empty text from read_key() and a 0 from
// host_next_event() mean that nothing is left, which is how the tests prove that no extra input
// was stored. The caption conversions at the end use neither and need no fixture.
std::string read_key() { return host_read_key(); }

class HostInput : public ::testing::Test {
protected:
    void SetUp() override { host_input_reset(); }
};

// Twenty keys, 'a' to 't', go in; the five oldest are dropped and reading starts at 'f'.
TEST_F(HostInput, KeyBufferKeepsTheNewestFifteen) {
    for (int i = 0; i < 20; i++) host_input_push_key(static_cast<uint32_t>('a' + i));
    for (int i = 5; i < 20; i++) EXPECT_EQ(read_key(), std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(read_key(), "");
}

TEST_F(HostInput, EventQueueKeepsTheNewest127) {
    for (int i = 0; i < 200; i++) host_input_push_event(HOST_EVENT_MOUSE_MOVE, i, 0, 0, 0);
    WindowEvent event = {};
    // The oldest events are the ones lost: with room for 127 of the 200, the first one read
    // carries 73.
    for (int i = 200 - HOST_EVENT_QUEUE_SIZE; i < 200; i++) {
        ASSERT_NE(host_next_event(&event), 0);
        EXPECT_EQ(event.type, HOST_EVENT_MOUSE_MOVE);
        EXPECT_EQ(event.data[0], i);
    }
    EXPECT_EQ(host_next_event(&event), 0);
}

// The type fills bytes 0 to 3 and the first data word bytes 4 to 7, so 0x01020304 has 0x04 at byte
// 4 and 0x01 at byte 7.
TEST_F(HostInput, WindowEventIsFiveLittleEndianWordsTypeFirst) {
    host_input_push_event(HOST_EVENT_BUTTON_DOWN, 0x01020304, 2, 3, 4);
    WindowEvent event;
    ASSERT_NE(host_next_event(&event), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&event);
    EXPECT_EQ(bytes[0], HOST_EVENT_BUTTON_DOWN);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(bytes[7], 0x01);
}

// One call of host_input_key and its two results. The event carries the scan code unchanged, while
// the key buffer gets the character or, for an extended key, 0xff and the low byte of the scan
// code: Up, 0x148, reads as 0xff 0x48.
struct KeyCase {
    const char* name;
    HostKeyAction action;
    int32_t scan;
    int32_t character;
    bool extended;
    int32_t modifiers;
    const char* text;  // what the key buffer then yields
    int32_t event_type;
};

// No text does not imply HOST_EVENT_KEY_OTHER: Shift alone is still a key down. F10 and the Alt
// combinations give neither a text nor a key down.
const KeyCase KEY_CASES[] = {
    {"Escape", host_key_press, 0x01, 27, false, 0, "\x1b", HOST_EVENT_KEY_DOWN},
    {"Enter", host_key_press, 0x1C, 13, false, 0, "\r", HOST_EVENT_KEY_DOWN},
    {"F1", host_key_press, 0x3B, 0, true, 0, "\xff\x3b", HOST_EVENT_KEY_DOWN},
    {"Up", host_key_press, 0x148, 0, true, 0, "\xff\x48", HOST_EVENT_KEY_DOWN},
    {"F10", host_key_press, 0x44, 0, true, 0, "", HOST_EVENT_KEY_OTHER},
    {"Shift+F10", host_key_press, 0x44, 0, true, HOST_MOD_SHIFT, "", HOST_EVENT_KEY_OTHER},
    {"Alt alone", host_key_press, 0x38, 0, false, HOST_MOD_ALT, "", HOST_EVENT_KEY_OTHER},
    {"Alt+F4", host_key_press, 0x3E, 0, true, HOST_MOD_ALT, "", HOST_EVENT_KEY_OTHER},
    {"Alt+Enter", host_key_press, 0x1C, 13, false, HOST_MOD_ALT, "", HOST_EVENT_KEY_OTHER},
    {"Escape repeat", host_key_repeat, 0x01, 27, false, 0, "\x1b", HOST_EVENT_KEY_REPEAT},
    {"Escape release", host_key_release, 0x01, 27, false, 0, "", HOST_EVENT_KEY_OTHER},
    {"Shift alone", host_key_press, 0x2A, 0, false, HOST_MOD_SHIFT, "", HOST_EVENT_KEY_DOWN},
};

TEST_F(HostInput, KeyRules) {
    for (const KeyCase& key : KEY_CASES) {
        SCOPED_TRACE(key.name);
        // SetUp runs once for the whole test, so each row needs its own reset to keep a failed
        // row's leftovers out of the next.
        host_input_reset();
        host_input_key(key.action, key.scan, key.character, key.extended, key.modifiers);
        EXPECT_EQ(read_key(), key.text);
        EXPECT_EQ(read_key(), "");
        WindowEvent event;
        ASSERT_NE(host_next_event(&event), 0);
        EXPECT_EQ(event.type, key.event_type);
        EXPECT_EQ(event.data[0], key.scan);
        EXPECT_EQ(host_next_event(&event), 0);
    }
}

TEST_F(HostInput, CloseRequestIsAKeyAndAnEvent) {
    host_input_close_request();
    EXPECT_EQ(read_key(), "\xffk");
    WindowEvent event;
    ASSERT_NE(host_next_event(&event), 0);
    EXPECT_EQ(event.type, HOST_EVENT_CLOSE);
}

// Each character becomes a key of its own. One without a code page 437 form is dropped with no
// placeholder, unlike in captions, where an unmapped byte turns into "?".
TEST_F(HostInput, TypedTextArrivesInCodePage437) {
    host_input_text("a\xc3\xa9\xc3\xa4\xe2\x82\xac\xc2\xa3Z");  // a é ä € £ Z; € has no 437 form
    EXPECT_EQ(read_key(), "a");
    EXPECT_EQ(read_key(), "\x82");
    EXPECT_EQ(read_key(), "\x84");
    EXPECT_EQ(read_key(), "\x9c");
    EXPECT_EQ(read_key(), "Z");
    EXPECT_EQ(read_key(), "");
}

TEST(HostText, CaptionsConvertFromWindows1252) {
    struct Case {
        const char* ansi;
        const char* utf8;
    };
    // Some literals are split because a \x escape takes in every hex digit that follows: "\xa0071"
    // and "\x81b" would each be read as one escape.
    const Case cases[] = {
        {"plain", "plain"},
        {"131\xa0"
         "071",
         "131\xc2\xa0"
         "071"},
        {"\x80 \xe9 \x9f", "\xe2\x82\xac \xc3\xa9 \xc5\xb8"},
        {"a\x81"
         "b",
         "a?b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[HOST_TITLE_UTF8_SIZE];
        host_ansi_to_utf8(c.ansi, out, sizeof out);
        EXPECT_STREQ(out, c.utf8);
    }
}

// The limit counts bytes of the input, not of the result: 127 of the 200 are kept, and each
// becomes two bytes of UTF-8, 254 in all.
TEST(HostText, CaptionKeepsTheFirst127Bytes) {
    std::string longest(200, '\xe9');
    char out[HOST_TITLE_UTF8_SIZE];
    host_ansi_to_utf8(longest.c_str(), out, sizeof out);
    std::string expected;
    for (int i = 0; i < HOST_TITLE_BYTES; i++) expected += "\xc3\xa9";
    EXPECT_EQ(std::string(out), expected);
}

}  // namespace
