// codepage_tables_test.cpp - the web build's code-page tables (host/host_codepage_tables.cpp, and
// the separator conversion gdi/win_locale_utf8.cpp) against the C library's iconv, which the
// desktop build converts with: every byte of both code pages, and the separators locales use.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "codepage_tables.h"
#include "host_input.h"
#include "win_locale.h"

// What iconv makes of text from one code set to another; "" when it refuses.
static std::string iconv_text(const char* to, const char* from, const std::string& text) {
    iconv_t convert = iconv_open(to, from);
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    char out[64];
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* dst = out;
    size_t out_left = sizeof out;
    const bool done = iconv(convert, &in, &in_left, &dst, &out_left) != static_cast<size_t>(-1);
    iconv_close(convert);
    return done ? std::string(out, dst) : std::string();
}

TEST(CodepageTables, EveryWindows1252ByteReadsAsIconvReadsIt) {
    for (int byte = 1; byte < 256; byte++) {
        const char ansi[2] = {static_cast<char>(byte), 0};
        char utf8[HOST_TITLE_UTF8_SIZE];
        host_ansi_to_utf8(ansi, utf8, sizeof utf8);
        const std::string want = iconv_text("UTF-8", "WINDOWS-1252", std::string(1, ansi[0]));
        EXPECT_EQ(utf8, want.empty() ? std::string("?") : want) << "byte " << byte;
    }
}

TEST(CodepageTables, EveryCodePage437CharacterComesBackAsItsByte) {
    for (int byte = 1; byte < 256; byte++) {
        const std::string utf8 = iconv_text("UTF-8", "CP437", std::string(1, static_cast<char>(byte)));
        ASSERT_FALSE(utf8.empty()) << "byte " << byte;
        EXPECT_EQ(host_utf8_char_to_oem(utf8.data(), utf8.size()), byte) << "byte " << byte;
    }
}

TEST(CodepageTables, TextWithoutOneCodePage437CharacterHasNoByte) {
    for (const char* text : {"\xE2\x82\xAC",        // the euro sign: not in code page 437
                             "\xE2\x9C\x93",        // a check mark
                             "\xC0\x80",            // an overlong NUL
                             "\xED\xA0\x80",        // a surrogate
                             "\x80",                // a lone continuation byte
                             "\xC3",                // a character cut short
                             "ab", "\xC3\xA9x"}) {  // two characters
        EXPECT_EQ(host_utf8_char_to_oem(text, std::string(text).size()), -1) << text;
    }
}

TEST(CodepageTables, SeparatorsAsTheIconvConversionGivesThem) {
    struct Case {
        const char* text;
        const char* codeset;
        int size;
        const char* want;  // nullptr: refused (0)
    };
    const Case cases[] = {
        {",", "UTF-8", 8, ","},
        {".", "ASCII", 8, "."},
        {"", "UTF-8", 8, ""},
        {"\xC2\xA0", "UTF-8", 8, "\xA0"},      // no-break space
        {"\xE2\x80\xAF", "UTF-8", 8, "\xA0"},  // narrow no-break space (fr_FR)
        {"\xE2\x80\x99", "UTF-8", 8, "\x92"},  // right single quotation mark (de_CH)
        {"'", "UTF-8", 1, nullptr},            // no room for the NUL
        {"\xD9\xAC", "UTF-8", 8, nullptr},     // Arabic thousands separator: no Windows-1252 form
        {"\xC3", "UTF-8", 8, nullptr},         // malformed
        {"\xA0", "ISO-8859-1", 8, nullptr},    // a code set the web build never has
    };
    for (const Case& c : cases) {
        char data[8] = {};
        const int written = locale_text_to_ansi(c.text, c.codeset, data, c.size);
        if (c.want == nullptr) {
            EXPECT_EQ(written, 0) << c.text;
            continue;
        }
        EXPECT_EQ(written, static_cast<int>(std::string(c.want).size()) + 1) << c.text;
        EXPECT_STREQ(data, c.want) << c.text;
    }
}
