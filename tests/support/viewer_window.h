// viewer_window.h - what the real-window tests of both programs share: a private X server for the
// test program, a viewer started on it, its window found, its exit awaited.
#pragma once

#include <gtest/gtest.h>  // before Xlib, whose macros clash with it
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/xsession.h"

extern XSession session;  // started by xsession_test_main

class ViewerWindow : public ::testing::Test {
protected:
    ChildProcess child = {};
    Window window = 0;

    virtual const char* program() const = 0;
    virtual std::vector<std::string> arguments() const { return {}; }

    void start(const std::vector<std::string>& more_env = {}) {
        std::vector<std::string> env = {"DISPLAY=" + session.display_name, "WAYLAND_DISPLAY",
                                        "SDL_VIDEODRIVER"};
        env.insert(env.end(), more_env.begin(), more_env.end());
        ASSERT_TRUE(child_start(&child, program(), env, arguments()));
        window = find_window_of(session.display, child.pid, 30.0);
        ASSERT_NE(window, 0u) << child_report(&child);
    }
    void TearDown() override { child_kill(&child); }
    // treeview_gdi's window opens with the program's name; the viewer's caption follows at the
    // window thread's next pass, exactly the base text until the first count a little more than
    // 0.99 s after the loop starts. Returns the caption 2.5 s after the viewer's first one.
    std::string expect_gdi_captions(double appear_within) {
        const double seen = monotonic_seconds();
        std::string caption;
        double first_own = 0.0;
        while (monotonic_seconds() < seen + appear_within && first_own == 0.0) {
            caption = window_caption(session.display, find_window_of(session.display, child.pid, 1.0));
            if (caption.rfind("GDI Verdalune", 0) == 0) first_own = monotonic_seconds();
            pause_for(0.002);
        }
        EXPECT_NE(first_own, 0.0) << "caption: '" << caption << "'";
        if (first_own != 0.0 && first_own < seen + 0.8) {
            EXPECT_EQ(caption, "GDI Verdalune v2.5 / FPS: ");
        }
        pause_for(2.5);
        return window_caption(session.display, find_window_of(session.display, child.pid, 1.0));
    }
    void expect_client_area(int width, int height) {
        int w = 0;
        int h = 0;
        window_client_size(session.display, window, &w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }
    void expect_exit_status(int expected) {
        const int status = child_wait(&child, 20.0);
        ASSERT_NE(status, -1) << "still running";
        ASSERT_TRUE(WIFEXITED(status)) << status << " " << child_report(&child);
        EXPECT_EQ(WEXITSTATUS(status), expected) << child_report(&child);
    }
};

// Runs program with the display variables unset or changed as given and returns its standard
// error after checking that it ended by itself with status 1.
inline std::string expect_window_failure(const char* program, const std::vector<std::string>& env) {
    ChildProcess child = {};
    EXPECT_TRUE(child_start(&child, program, env));
    const int status = child_wait(&child, 20.0);
    EXPECT_NE(status, -1) << "still running";
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string text = child_stderr(&child);
    child_kill(&child);
    return text;
}

// Caption parsing without <regex>, whose inlined code g++ 12 and 14 warn about under the sanitizers.
// Takes `literal` at text[*at], moving *at past it; false (and *at unchanged) when it is not there.
inline bool take_text(const std::string& text, size_t* at, const std::string& literal) {
    if (text.compare(*at, literal.size(), literal) != 0) return false;
    *at += literal.size();
    return true;
}
// Takes a run of digits, and of whole separators when `separator` is not empty, into *out; false when
// it holds no digit, or starts with 0 without being "0".
inline bool take_count(const std::string& text, size_t* at, const std::string& separator, std::string* out) {
    const size_t start = *at;
    size_t digits = 0;
    for (;;) {
        if (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
            (*at)++;
            digits++;
        } else if (separator.empty() || !take_text(text, at, separator)) {
            break;
        }
    }
    *out = text.substr(start, *at - start);
    if (digits == 0 || ((*out)[0] == '0' && out->size() > 1)) {
        *at = start;
        return false;
    }
    return true;
}

// main() of a real-window test program: one private X server for all its tests.
inline int xsession_test_main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!xsession_start(&session)) return 1;
    const int result = RUN_ALL_TESTS();
    xsession_stop(&session);
    return result;
}
