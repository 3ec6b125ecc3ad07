// What SDL itself says when it fails, asked of SDL in the test's own process
// (for the Windows programs, of their SDL.dll, through a probe beside them),
// so that a program's message can be checked against the library's own text.
#pragma once

#include <string>

// SDL's error text after SDL_Init(SDL_INIT_VIDEO) with the given video
// driver; empty if the driver starts.
std::string sdl_init_reason(const char *video_driver);

// SDL's error text after asking the given video driver for a 640x480 OpenGL
// window; empty if it opens one.
std::string sdl_opengl_window_reason(const char *video_driver);
