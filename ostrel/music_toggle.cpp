// The music toggle: M starts the music file or stops and releases it, and a
// piece that ends by itself is released so that the next press starts it afresh.
#include "music_toggle.h"

#include "music_file.h"
#include "music_name.h"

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

// Sets the mixer's end-of-piece hook, which the mixer keeps from then on.
static bool set_finished_hook()
{
    Mix_HookMusicFinished(on_music_finished);
    return true;
}

static void start_music()
{
    // Once, before the first piece plays.
    [[maybe_unused]] static const bool hook_set = set_finished_hook();
    current_music = load_music_file(music_file_name);
    if (!current_music)
        return;
    // A mark left by an earlier piece must not release this one.
    music_finished = false;
    Mix_PlayMusic(current_music, 0);
    // A piece that failed to start never plays, and the hook never comes for
    // it: it is finished now.
    if (!Mix_PlayingMusic())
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
