// Which SDL 1.2 runtime the tests run on: classic SDL 1.2 or sdl12-compat (the
// SDL 1.2 API over SDL2), checked in this process and in the programs it starts,
// and what the runtime changes in what the tests record.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

// The runtime this process runs on, "classic" or "compat", from the version
// SDL_Linked_Version() reports (sdl12-compat counts from 1.2.50); for the
// Windows programs, theirs: classic, the SDL.dll beside them.
std::string runtime_in_use();

// The runtime the tests were asked to use: the SDL_RUNTIME environment
// variable that ./test.sh sets ("classic" or "compat"); empty if unset.
std::string runtime_asked();

// A line for the test output, e.g. "SDL runtime: compat, SDL 1.2.60 from
// /usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.1.2.60".
std::string describe_runtime();

// Fails unless this process runs on the runtime asked for (when one was).
::testing::AssertionResult on_asked_runtime();

// The file of the SDL 1.2 library mapped into a process (0: this one), as
// /proc/PID/maps names it; empty if none is.
std::string sdl_library_of(pid_t pid = 0);

// Fails unless the launched program has mapped the same SDL 1.2 library as
// this process, which on_asked_runtime has checked.
::testing::AssertionResult program_on_asked_runtime(pid_t pid);

// How many times a window is mapped when a program opens one window without
// OpenGL: once under classic SDL. sdl12-compat maps a first window and takes it
// down again at once, then maps the one the program keeps.
int maps_for_one_plain_window();

// The rate of what SDL's disk audio driver records from a program that mixes
// at capture_rate: the same under classic SDL; sdl12-compat opens the device
// at 44.1 kHz or more and resamples. Measured once in this process, by
// playing a known number of frames through the same runtime; for the Windows
// programs, capture_rate (their SDL.dll is classic SDL 1.2).
int recorded_rate();

// A length in the mixer's frames (at capture_rate) as recorded frames.
size_t recorded_frames(size_t mixer_frames);

// Standard error less the notice with which SDL's disk audio driver announces
// itself when it opens `capture` (each runtime words it its own way; a user's
// real device prints none).
std::string without_disk_audio_notice(const std::string &text, const std::string &capture);
