// What ostrel's main needs besides its SDL steps: SDL's reason for a failed
// start kept past the mixer's, the mixer closed on every way out, and the
// blank window presented where the program draws its own title bar.
#pragma once

#include <SDL.h>

// Calls SDL_Init(flags). Gives null if SDL started, or else SDL's reason, kept
// here: opening the mixer next may overwrite SDL's error text.
const char *init_sdl(Uint32 flags);

// Has the mixer closed at exit as well, for the ways out that do not pass the
// close at the end of main. Called once the mixer is open.
void close_mixer_at_exit();

// Presents the blank window where the program draws its own title bar and
// close button (on Wayland), which show only with a frame presented after
// them; elsewhere does nothing. Called when the window opens and whenever its
// focus changes.
void show_own_decorations(SDL_Surface *screen);
