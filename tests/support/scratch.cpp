// scratch.cpp - the tests' scratch folders, and the sweep of those whose process has ended.
#include "scratch.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != 0 ? folder : "/tmp";
}

namespace {

// The process of a folder named treeviewWORD.PID.XXXXXX; 0 for any other name.
pid_t maker_of(const std::string& name) {
    if (name.rfind("treeview", 0) != 0 || name.size() < 17) return 0;
    const size_t suffix = name.size() - 7;
    if (name[suffix] != '.') return 0;
    const size_t dot = name.rfind('.', suffix - 1);
    if (dot == std::string::npos || dot + 1 == suffix) return 0;
    pid_t pid = 0;
    for (size_t i = dot + 1; i < suffix; i++) {
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Removes the scratch folders in `within` whose process has ended (another user's may still run).
void sweep(const std::string& within) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(within, ignored)) {
        const pid_t pid = maker_of(entry.path().filename().string());
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

std::string folder_in(const std::string& within, const std::string& name) {
    sweep(within);
    std::string path = within + "/" + name + "." + std::to_string(getpid()) + ".XXXXXX";
    return mkdtemp(path.data()) != nullptr ? path : std::string();
}

// Every folder from `path` up lets others through.
bool passable_by_others(std::filesystem::path path) {
    for (;; path = path.parent_path()) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
        if (path == path.parent_path()) return true;
    }
}

}  // namespace

std::string scratch_folder(const std::string& name) { return folder_in(temporary_folder(), name); }

std::string runtime_folder(const std::string& name, bool for_other_user) {
    const std::string within = temporary_folder();
    // The longest socket name a compositor makes: sway's "sway-ipc.UID.PID.sock", 5 and 7 digits.
    constexpr size_t LONGEST_SOCKET = 27;
    const size_t length = within.size() + 1 + name.size() + 1 + std::to_string(getpid()).size() + 7 + 1 + LONGEST_SOCKET;
    const bool fits = length < sizeof(sockaddr_un::sun_path);
    return folder_in(fits && (!for_other_user || passable_by_others(within)) ? within : "/tmp", name);
}
