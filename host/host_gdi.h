// host_gdi.h - what the GDI layer needs of the host's "GDI" mode window.
#pragma once

#include <cstdint>

// The client area size of the host window handle, or false when it is not the open window.
bool host_gdi_window_size(void* window, int* width, int* height);

// Copies the rectangle (already clipped to the client area) into the window's surface and has the
// window thread show it; source points at the rectangle's first pixel, stride is in pixels.
void host_gdi_blit(int x, int y, int width, int height, const uint32_t* source, int stride);

// How many copies the window thread has put on screen so far.
uint64_t host_gdi_frames_shown();
