// no_eventfd.cpp - preloaded into a program under test: every eventfd() fails as with no
// descriptor left.
#include <cerrno>

extern "C" int eventfd(unsigned int, int) {
    errno = EMFILE;
    return -1;
}
