// The music file: opened once, without waiting on what is not a file, and
// loaded only when its headers show an Ogg Vorbis stream the libraries can
// decode and the mixer can convert.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

// Opens the named file for reading, or returns null: when it cannot be
// opened, or when what the name leads to is not a regular file (a FIFO, a
// device, a folder). The open never blocks.
SDL_RWops *open_music_file(const char *name);

// True if what is read from the start of rw is an Ogg Vorbis stream whose
// three headers the decoder takes, and whose rate and channels the mixer
// converts. Reads the headers only, then goes back to the start.
bool is_playable_vorbis(SDL_RWops *rw);

// Loads the piece from rw with the mixer's Ogg decoder if is_playable_vorbis
// says so, or returns null. Closes rw either way; a null rw gives null.
Mix_Music *load_music(SDL_RWops *rw);

// Loads the named piece, or gives null: when it is missing, is no regular
// file, or is no Ogg Vorbis piece that plays. Elsewhere than on the web,
// load_music(open_music_file(name)); on the web (music_file_web.cpp, the
// only one of these the web build has) the browser decodes the piece.
Mix_Music *load_music_file(const char *name);
