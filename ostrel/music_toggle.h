// The music toggle: what a key event does to the music file's piece.
#pragma once

#include <SDL.h>

// Called on the main thread for every key-down and key-up event. A press of
// M starts the piece when none is loaded, and stops and releases it when one is.
void on_key_event(SDL_KeyboardEvent key);

// The mixer's end-of-piece hook, set before the first piece plays. SDL_mixer
// calls it when the music stops, usually from the audio thread, so it only
// marks the piece as finished.
void on_music_finished();

// Called on the main thread at the start of every pass of the event loop:
// releases a piece that has played to its end, so that the next press of M
// starts it again from the beginning.
void release_finished_music();

// True while a piece is loaded: from the press that starts it until the press
// that stops it, or the pass that releases it after it ended by itself. The
// toggle's state, for what drives the toggle other than main.
bool music_loaded();
