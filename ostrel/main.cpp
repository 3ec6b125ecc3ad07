// ostrel: press M to start the music "sonido.ogg", press it again to stop it.
#include "music_toggle.h"
#include "start_up.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// On Wayland the program draws its window's title bar and close button itself
// (SDL through libdecor), and they show only with a frame of the window
// presented after them, so there the blank window is presented when it opens
// and when it gains or loses the focus. Elsewhere the window manager draws
// them, and nothing is presented: under sdl12-compat a presented frame starts
// a renderer, which costs memory and, where the program runs emulated, seconds.
static bool draws_own_decorations()
{
    char name[32];
    return SDL_VideoDriverName(name, sizeof name) && strcmp(name, "wayland") == 0;
}

// Registered once the mixer is open, for the ways out that do not pass the
// close at the end of main: Xlib's handler for a lost X server calls exit()
// from inside SDL_PollEvent. The mixer's thread must stop before the
// libraries' destructors run; under sdl12-compat it would otherwise call
// into SDL2 entry points already cleared, and the program would crash
// instead of ending with Xlib's status. Once the mixer is closed this does
// nothing.
static void close_audio_at_exit()
{
    Mix_CloseAudio();
}

int main(int argc, char *argv[])
{
    (void)argc;
    (void)argv;
    const int audio_rate = 22050;
    const Uint16 audio_format = AUDIO_S16LSB;
    const int audio_channels = 2;
    const int audio_buffers = 4096;
    int done = 0;
    SDL_Event event;

    ignore_broken_pipes();
    open_closed_standard_streams();
    offer_only_window_drivers();

    // SDL_Quit is called on each way out, not from atexit: when the X server
    // goes away, Xlib ends the program with exit(), and SDL2's teardown under
    // sdl12-compat would then wait forever on the dead connection. Only the
    // audio, which needs no connection, is closed at exit.

    // Keep the reason now: opening the mixer may overwrite SDL's error text.
    const bool init_failed = SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0;
    const std::string init_error = init_failed ? SDL_GetError() : "";

    if (Mix_OpenAudio(audio_rate, audio_format, audio_channels, audio_buffers) != 0) {
        printf("Unable to open audio!\n");
        SDL_Quit();
        exit(1);
    }
    atexit(close_audio_at_exit);

    if (init_failed) {
        fprintf(stderr, "Unable to initialize SDL: %s\n", init_error.c_str());
        Mix_CloseAudio();
        SDL_Quit();
        exit(2);
    }

    SDL_Surface *const screen = SDL_SetVideoMode(320, 240, 0, 0);
    if (!screen) {
        fprintf(stderr, "Unable to open window: %s\n", SDL_GetError());
        Mix_CloseAudio();
        SDL_Quit();
        exit(3);
    }
    const bool own_decorations = draws_own_decorations();
    if (own_decorations)
        SDL_Flip(screen);

    while (!done) {
        release_finished_music();
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                on_key_event(event.key);
                break;
            case SDL_ACTIVEEVENT:
                // The title bar is redrawn for the window's new state, but
                // shows only with the window's next frame.
                if (own_decorations)
                    SDL_Flip(screen);
                break;
            case SDL_QUIT:
                done = 1;
                break;
            default:
                break;
            }
        }
        SDL_Delay(50);
    }

    // A piece still playing is left to the mixer: closing the device ends it.
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
