// host_descriptors.cpp - see host_descriptors.h.
#include "host_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

void host_keep_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open takes the lowest free number, this one: the lower ones are open by now.
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
