// output_file.cpp - treeview_snapshot's output argument on POSIX systems: regular files replaced
// atomically with their mode kept, symbolic links followed, devices, FIFOs and sockets written in
// place, "-" (and a path naming what descriptor 1 already holds, /dev/stdout or /dev/fd/1 among
// them, whatever its type) written to descriptor 1 as it is; every write error reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "snapshot_io.h"

static bool say(char* why, size_t why_size, const std::string& path, int error) {
    describe_write_failure(why, why_size, path.c_str(), std::strerror(error));
    return false;
}

// What path finally names once every symbolic link on it is followed (the last one may dangle:
// writing through it creates its target). False with errno set on a loop or an unreadable link.
static bool follow_links(const char* path, std::string* target) {
    std::string at = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = at;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), link, sizeof link - 1);
        if (length < 0) return false;
        link[length] = 0;
        const size_t slash = at.rfind('/');
        at =
            link[0] == '/' || slash == std::string::npos ? std::string(link) : at.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

static bool write_all(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;  // no progress and no reason: a short write all the same
            return false;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Whether info is the open file descriptor 1 holds (as for /dev/stdout, /dev/fd/1 and links to
// them): a pipe or a socket cannot be opened again by name, and a regular file must be written at
// descriptor 1's offset (after what the shell wrote before, appending under >>) and stay the file
// the shell goes on writing, so it is written through descriptor 1.
static bool is_standard_output(const struct stat& info) {
    struct stat out;
    return fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev && out.st_ino == info.st_ino;
}

// Descriptor 1 is open for writing, or false with errno set.
static bool standard_output_writable() {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return true;
    if (flags >= 0) errno = EBADF;
    return false;
}

// The temporary beside target: a short name in target's folder, so that a name as long as the
// file system allows still has one.
static std::string temporary_beside(const std::string& target) {
    const size_t slash = target.rfind('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
           ".treeview_snapshot-XXXXXX";
}

bool output_writable(const char* path, char* why, size_t why_size) {
    if (std::strcmp(path, "-") == 0)
        return standard_output_writable() || say(why, why_size, "standard output", errno);
    struct stat info;
    const bool exists = stat(path, &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return say(why, why_size, path, EISDIR);
    if (exists && is_standard_output(info))
        return standard_output_writable() || say(why, why_size, path, errno);
    if (exists && !S_ISREG(info.st_mode)) return access(path, W_OK) == 0 || say(why, why_size, path, errno);
    std::string target;
    if (!follow_links(path, &target)) return say(why, why_size, path, errno);
    std::string probe = temporary_beside(target);
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return say(why, why_size, path, errno);
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool write_output(const char* path, const uint8_t* bytes, size_t size, char* why, size_t why_size) {
    if (std::strcmp(path, "-") == 0) {
        return write_all(STDOUT_FILENO, bytes, size) || say(why, why_size, "standard output", errno);
    }
    struct stat info;
    const bool exists = stat(path, &info) == 0;  // through every link, /proc's own among them
    if (exists && S_ISDIR(info.st_mode)) return say(why, why_size, path, EISDIR);
    if (exists && is_standard_output(info))
        return write_all(STDOUT_FILENO, bytes, size) || say(why, why_size, path, errno);

    if (exists && !S_ISREG(info.st_mode)) {  // a device, a FIFO, a socket: nothing to rename over it
        const int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return say(why, why_size, path, errno);
        const bool written = write_all(fd, bytes, size);
        const int error = errno;
        if (close(fd) != 0 && written) return say(why, why_size, path, errno);
        return written || say(why, why_size, path, error);
    }

    std::string target;
    if (!follow_links(path, &target)) return say(why, why_size, path, errno);
    std::string temporary = temporary_beside(target);
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return say(why, why_size, path, errno);
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Only root may give a file away; the new file is the writer's, as a new file would be.
        }
    } else {
        mode = umask(0);  // mkstemp makes it private; a new picture gets the usual mode
        umask(mode);
        mode = 0666 & ~mode;
    }
    bool written = fchmod(fd, mode) == 0 && write_all(fd, bytes, size) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return say(why, why_size, path, error);
    }
    return true;
}
