#pragma once

#include <string>
#include <vector>

extern std::string scripted_log_path;
extern std::vector<std::string> scripted_keys;  // what successive key reads find waiting
extern int scripted_open_result;
