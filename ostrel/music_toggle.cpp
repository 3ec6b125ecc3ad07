// The music toggle: M starts "sonido.ogg" or stops and releases it, and a piece
// that ends by itself is released so that the next press starts it afresh.
#include "music_toggle.h"

#ifdef __EMSCRIPTEN__
#include <sys/stat.h>
#else
#include "music_file.h"
#endif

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

// Loads "sonido.ogg", or gives null: when it is missing, is no regular file,
// or is no Ogg Vorbis piece that plays (see music_file.h). On the web the
// browser decodes the piece, from the page's own files, which hold no FIFO
// to wait on; the name is only checked to lead to a regular file.
static Mix_Music *load_sonido()
{
    const char *const file = "sonido.ogg";
#ifdef __EMSCRIPTEN__
    struct stat st {};
    return stat(file, &st) == 0 && S_ISREG(st.st_mode) ? Mix_LoadMUS(file) : nullptr;
#else
    return load_music(open_music_file(file));
#endif
}

static void start_music()
{
    current_music = load_sonido();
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
