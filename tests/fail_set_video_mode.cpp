// Loaded before SDL (with LD_PRELOAD; on Windows as the SDL.dll beside the
// program, in front of the real one): SDL_SetVideoMode fails, as it does when
// no window can be opened, with a reason the tests can recognise.
#include <SDL.h>

#ifdef _WIN32
#include <windows.h>
#endif

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    (void)width;
    (void)height;
    (void)bpp;
    (void)flags;
#ifdef _WIN32
    // Every other function is the real SDL's, where the error is kept.
    using set_error_function = void (*)(const char *, ...);
    const auto set_error = reinterpret_cast<set_error_function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("SDL_real.dll"), "SDL_SetError")));
    if (set_error)
        set_error("test interposer refuses the video mode");
#else
    SDL_SetError("test interposer refuses the video mode");
#endif
    return nullptr;
}
