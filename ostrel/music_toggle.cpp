// The music toggle: M starts "sonido.ogg" or stops and releases it, and a piece
// that ends by itself is released so that the next press starts it afresh.
#include "music_toggle.h"

#include "music_file.h"

#include <SDL_mixer.h>

#include <atomic>

// The loaded piece, or null. Only the main thread reads or changes it.
static Mix_Music *current_music = nullptr;

// What the mixer's end-of-piece hook shares with the main thread. SDL_mixer
// forbids calling its own functions from inside the hook, so the hook only
// sets this, and the main thread does the halt and the free.
static std::atomic<bool> music_finished{false};

static void stop_music()
{
    Mix_HaltMusic();
    Mix_FreeMusic(current_music);
    current_music = nullptr;
}

static void start_music()
{
    current_music = load_music_file("sonido.ogg");
    if (current_music) {
        // A mark left by an earlier piece must not release this one.
        music_finished = false;
        Mix_PlayMusic(current_music, 0);
    }
    Mix_HookMusicFinished(on_music_finished);
    // A very short piece can end before the hook is in place, and a piece
    // that failed to start never plays: either way it is finished now.
    if (current_music && !Mix_PlayingMusic())
        music_finished = true;
}

void on_key_event(SDL_KeyboardEvent key)
{
    if (key.keysym.sym != SDLK_m || key.state != SDL_PRESSED)
        return;
    if (!current_music)
        start_music();
    else
        stop_music();
}

void on_music_finished()
{
    music_finished = true;
}

void release_finished_music()
{
    if (music_finished.exchange(false) && current_music)
        stop_music();
}

bool music_loaded()
{
    return current_music != nullptr;
}
