// no_console_start.cpp - starts a program as Explorer starts a GUI program (no standard handles,
// no console) and reports the message box it shows: "title: ...", "text: ...", then presses its
// button and prints "status: N", the program's exit status. Without a box within 60 s, or when
// the program ends first, it says so and exits 1. Windows only (run under Wine by the tests).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

struct Search {
    DWORD process;
    HWND box;
};

BOOL CALLBACK find_box(HWND window, LPARAM data) {
    Search* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (owner != search->process || std::strcmp(name, "#32770") != 0) return TRUE;
    search->box = window;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: no_console_start PROGRAM.exe\n");
        return 2;
    }
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;  // and all three null
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(argv[1], nullptr, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &start,
                        &process)) {
        std::printf("cannot start %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    Search search = {process.dwProcessId, nullptr};
    for (int tries = 0; tries < 600 && search.box == nullptr; tries++) {
        if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
    }
    DWORD status = 0;
    if (search.box == nullptr) {
        GetExitCodeProcess(process.hProcess, &status);
        std::printf("no message box; %s %lu\n", status == STILL_ACTIVE ? "still running" : "ended with status",
                    status);
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    // The box's window exists before its title and text are set: read them once it is shown.
    char title[256] = "";
    char text[1024] = "";
    for (int tries = 0; tries < 100; tries++) {
        GetWindowTextA(search.box, title, sizeof title);
        GetDlgItemTextA(search.box, 0xFFFF, text, sizeof text);  // the message's static control
        if (IsWindowVisible(search.box) && title[0] != '\0' && text[0] != '\0') break;
        Sleep(100);
    }
    std::printf("title: %s\ntext: %s\n", title, text);
    PostMessageA(search.box, WM_COMMAND, IDOK, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        std::printf("still running 30 s after its message box was closed\n");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("status: %lu\n", status);
    return 0;
}
