// What SDL itself says when it fails, asked in the test's own process.
#include "sdl_reason.h"

#include <SDL.h>

#include <cstdlib>

namespace {
// Runs SDL with SDL_VIDEODRIVER set for just this question.
template <typename F>
std::string ask_sdl(const char *video_driver, F step)
{
    setenv("SDL_VIDEODRIVER", video_driver, 1);
    std::string reason;
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !step())
        reason = SDL_GetError();
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
    return reason;
}
} // namespace

std::string sdl_init_reason(const char *video_driver)
{
    return ask_sdl(video_driver, [] { return true; });
}

std::string sdl_opengl_window_reason(const char *video_driver)
{
    return ask_sdl(video_driver, [] { return SDL_SetVideoMode(640, 480, 0, SDL_OPENGL) != nullptr; });
}
