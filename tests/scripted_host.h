#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host.h"

extern std::string scripted_log_path;
extern std::vector<std::string> scripted_keys;  // what successive key reads find waiting
extern int scripted_open_result;
extern std::deque<double> scripted_clock;        // successive host_seconds readings; the last one repeats
std::string scripted_take_log();                 // what was logged so far, cleared
extern std::deque<WindowEvent> scripted_events;  // what successive host_next_event calls find
extern std::string (*scripted_at_shutdown)();    // what to log just before the shutdown line
// What glGetString answers for GL_RENDERER, GL_VENDOR and GL_VERSION (a GPU driver by default).
extern const char* scripted_gl_strings[3];
// What the next glGetError answers (logged as "glGetError"); GL_NO_ERROR after it.
extern unsigned scripted_gl_error;
