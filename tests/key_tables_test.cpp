// The web host's key table (KeyboardEvent.code to PC scan codes) against the desktop host's (SDL
// scan codes to PC scan codes): a key gives the program the same scan code and extended flag in
// a browser as on the desktop. Both tables are read from the sources, since the web one builds
// only under emscripten.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string pc;  // as written, 0x...
    bool extended;
};

// name -> row for every "{NAME, 0x.., true|false}," of the file's SCAN_TABLE.
std::map<std::string, Row> table_of(const std::string& path, const std::string& name_pattern,
                                    std::vector<std::string>* duplicates) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const size_t start = source.find("SCAN_TABLE[] = {");
    const size_t end = source.find("};", start);
    std::map<std::string, Row> rows;
    if (start == std::string::npos || end == std::string::npos) return rows;
    const std::string table = source.substr(start, end - start);
    const std::regex row("\\{" + name_pattern + ", (0x[0-9A-F]+), (true|false)\\}");
    for (std::sregex_iterator it(table.begin(), table.end(), row), done; it != done; ++it) {
        const std::string name = (*it)[1];
        if (rows.count(name) != 0) duplicates->push_back(name);
        rows[name] = {(*it)[2], (*it)[3] == "true"};
    }
    return rows;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The SDL scan code (its name after SDL_SCANCODE_) of the key KeyboardEvent.code names: both name
// the key's place on a US keyboard (USB HID usages).
std::string sdl_name_of(const std::string& code) {
    static const std::map<std::string, std::string> OTHER_NAMES = {
        {"Equal", "EQUALS"},
        {"BracketLeft", "LEFTBRACKET"},
        {"BracketRight", "RIGHTBRACKET"},
        {"Enter", "RETURN"},
        {"Quote", "APOSTROPHE"},
        {"Backquote", "GRAVE"},
        {"ControlLeft", "LCTRL"},
        {"ControlRight", "RCTRL"},
        {"ShiftLeft", "LSHIFT"},
        {"ShiftRight", "RSHIFT"},
        {"AltLeft", "LALT"},
        {"AltRight", "RALT"},
        {"MetaLeft", "LGUI"},
        {"MetaRight", "RGUI"},
        {"ContextMenu", "APPLICATION"},
        {"NumLock", "NUMLOCKCLEAR"},
        {"IntlBackslash", "NONUSBACKSLASH"},
        {"NumpadSubtract", "KP_MINUS"},
        {"NumpadAdd", "KP_PLUS"},
        {"NumpadDecimal", "KP_PERIOD"},
    };
    const auto other = OTHER_NAMES.find(code);
    if (other != OTHER_NAMES.end()) return other->second;
    for (const char* prefix : {"Key", "Digit", "Arrow"}) {
        if (code.rfind(prefix, 0) == 0) return upper(code.substr(std::strlen(prefix)));
    }
    if (code.rfind("Numpad", 0) == 0) return "KP_" + upper(code.substr(6));
    return upper(code);  // Escape, F10, PageUp, ...
}

TEST(KeyTables, EveryWebRowIsTheDesktopRowOfTheSameKey) {
    std::vector<std::string> duplicates;
    const std::map<std::string, Row> web =
        table_of(TREEVIEW_SOURCE_DIR "/host/web/host_web_keys.cpp", "\"(\\w+)\"", &duplicates);
    const std::map<std::string, Row> desktop =
        table_of(TREEVIEW_SOURCE_DIR "/host/sdl/host_sdl_keys.cpp", "SDL_SCANCODE_(\\w+)", &duplicates);
    EXPECT_TRUE(duplicates.empty()) << duplicates[0] << " is in a table twice";
    ASSERT_GT(web.size(), 100u) << "the web table was not read";
    ASSERT_GT(desktop.size(), 100u) << "the desktop table was not read";
    std::map<std::string, bool> desktop_matched;
    for (const auto& [code, row] : web) {
        const std::string sdl = sdl_name_of(code);
        const auto same = desktop.find(sdl);
        if (same == desktop.end()) {
            ADD_FAILURE() << code << ": no SDL_SCANCODE_" << sdl << " row on the desktop";
            continue;
        }
        desktop_matched[sdl] = true;
        EXPECT_EQ(row.pc, same->second.pc) << code << " against SDL_SCANCODE_" << sdl;
        EXPECT_EQ(row.extended, same->second.extended) << code << " against SDL_SCANCODE_" << sdl;
    }
    // The desktop's other keys: the key left of Enter on ISO keyboards, which browsers name
    // "Backslash" as they do the US key there (both 0x2B).
    for (const auto& [sdl, row] : desktop) {
        if (sdl == "NONUSHASH") continue;
        EXPECT_TRUE(desktop_matched[sdl]) << "SDL_SCANCODE_" << sdl << " has no row in the web table";
    }
}

}  // namespace
