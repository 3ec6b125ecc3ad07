// ostrel: press M to start the music, press it again to stop it; closing the
// window ends the program.
#include "main_helpers.h"
#include "music_toggle.h"
#include "start_up.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    (void)argc;
    (void)argv;
    const int audio_rate = 22050;
    const Uint16 audio_format = AUDIO_S16LSB;
    const int audio_channels = 2;
    const int audio_buffers = 4096;
    bool done = false;
    SDL_Event event;

    // The process made ready before SDL starts (start_up.h).
    ignore_broken_pipes();
    open_closed_standard_streams();
    offer_only_window_drivers();

    // Start SDL, then open the mixer on SDL's audio. A mixer that cannot be
    // opened is told first; SDL's own failure after it, with its reason.
    const char *const init_error = init_sdl(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
    if (Mix_OpenAudio(audio_rate, audio_format, audio_channels, audio_buffers) != 0) {
        printf("Unable to open audio!\n");
        SDL_Quit();
        exit(1);
    }
    close_mixer_at_exit();
    if (init_error) {
        fprintf(stderr, "Unable to initialize SDL: %s\n", init_error);
        Mix_CloseAudio();
        SDL_Quit();
        exit(2);
    }

    // Open the window, into which nothing is drawn.
    SDL_Surface *const screen = SDL_SetVideoMode(320, 240, 0, 0);
    if (!screen) {
        fprintf(stderr, "Unable to open window: %s\n", SDL_GetError());
        Mix_CloseAudio();
        SDL_Quit();
        exit(3);
    }
    show_own_decorations(screen);

    // Hand every key to the music toggle until the window is closed, waking
    // 20 times a second.
    while (!done) {
        release_finished_music();
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                on_key_event(event.key);
                break;
            case SDL_ACTIVEEVENT:
                show_own_decorations(screen);
                break;
            case SDL_QUIT:
                done = true;
                break;
            default:
                break;
            }
        }
        SDL_Delay(50);
    }

    // Close in reverse order. A piece still playing is left to the mixer:
    // closing the device ends it.
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
