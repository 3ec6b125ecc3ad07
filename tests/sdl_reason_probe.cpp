// Asks a target's own SDL 1.2 why it fails, for the tests, when that SDL is
// not the one they link (the Windows programs' SDL.dll): with the video
// driver that SDL_VIDEODRIVER names, `sdl_reason_probe init` starts SDL's
// video and `sdl_reason_probe opengl` also asks for a 640x480 OpenGL window.
// It prints SDL's error text if that fails, nothing if it succeeds.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool opengl = argc > 1 && std::strcmp(argv[1], "opengl") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || (opengl && SDL_SetVideoMode(640, 480, 0, SDL_OPENGL) == nullptr))
        std::fputs(SDL_GetError(), stdout);
    SDL_Quit();
    return 0;
}
