// ostrel's main's helpers (main_helpers.h): what keeps its SDL steps plain.
#include "main_helpers.h"

#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <string>

const char *init_sdl(Uint32 flags)
{
    static std::string reason;
    if (SDL_Init(flags) >= 0)
        return nullptr;
    reason = SDL_GetError();
    return reason.c_str();
}

// Xlib's handler for a lost X server calls exit() from inside SDL_PollEvent.
// The mixer's thread must stop before the libraries' destructors run: under
// sdl12-compat it would otherwise call into SDL2 entry points already
// cleared, and the program would crash instead of ending with Xlib's status.
// Once the mixer is closed, closing it again does nothing.
//
// SDL_Quit, by contrast, is called on each way out and not from here: at
// exit after the X server has gone, SDL2's teardown under sdl12-compat would
// wait forever on the dead connection. The audio needs no connection.
static void close_mixer()
{
    Mix_CloseAudio();
}

void close_mixer_at_exit()
{
    atexit(close_mixer);
}

// On Wayland SDL draws the window's title bar and close button itself,
// through libdecor. Elsewhere the window manager draws them, and nothing is
// presented: under sdl12-compat a presented frame starts a renderer, which
// costs memory and time.
void show_own_decorations(SDL_Surface *screen)
{
    char name[32];
    if (SDL_VideoDriverName(name, sizeof name) && strcmp(name, "wayland") == 0)
        SDL_Flip(screen);
}
