// What both demos do first, before SDL starts: the process made safe to write
// to its streams and to an X server that may go away, and SDL kept to video
// drivers that open a window.
#pragma once

// Ignores SIGPIPE, so that a write to a lost X server or a gone reader fails
// instead of ending the program with no word.
void ignore_broken_pipes();

// Opens a closed standard stream on /dev/null, so that the next file opened
// (the X connection) cannot take its number.
void open_closed_standard_streams();

// Unless the user names a video driver, offers SDL only those that open a
// window, so that with no display SDL_Init fails and says why.
void offer_only_window_drivers();
