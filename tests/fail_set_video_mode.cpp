// Loaded with LD_PRELOAD: SDL_SetVideoMode fails, as it does when no window can
// be opened, with a reason the tests can recognise.
#include <SDL.h>

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    (void)width;
    (void)height;
    (void)bpp;
    (void)flags;
    SDL_SetError("test interposer refuses the video mode");
    return nullptr;
}
