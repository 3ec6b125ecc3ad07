// The floor for ostrel's benchmark: the least code that does ostrel's work
// (the same audio settings, a blank 320x240 window, events polled every 50 ms,
// the music file played once through on a press of M, and halted and let go on
// the next), so that the benchmark can measure ostrel against it.
#include "music_name.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

int main(int, char **)
{
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0 ||
        Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) != 0 || !SDL_SetVideoMode(320, 240, 0, 0)) {
        fprintf(stderr, "ostrel_floor: %s\n", SDL_GetError());
        return 1;
    }
    Mix_Music *music = nullptr;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                Mix_CloseAudio();
                SDL_Quit();
                return 0;
            }
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_m) {
                if (music) {
                    Mix_HaltMusic();
                    Mix_FreeMusic(music);
                    music = nullptr;
                } else {
                    music = Mix_LoadMUS(music_file_name);
                    Mix_PlayMusic(music, 0);
                }
            }
        }
        SDL_Delay(50);
    }
}
