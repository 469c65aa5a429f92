// canvas_frames.h - which frame of treeview_gdi a picture shows, by drawing the frames again
// with the viewer's own code on our GDI layer.
#pragma once

#include "support/xsession.h"

// The frame (1 = the first after start) whose canvas equals the pixels (reduced to the shot's
// channel bits), or 0 when none of the first `frames` does.
int matching_frame(const Pixels& shot, int frames);

// Freezes the program (SIGSTOP), reads its window, lets it go on, and finds the frame shown among
// the first `frames`; 0 when, in eight looks over two seconds, the window is not 1200 x 700 or
// shows no frame's canvas.
int frozen_frame(pid_t pid, Display* display, Window window, int frames);
