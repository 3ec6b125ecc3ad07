// Which SDL 1.2 runtime the tests run on, checked in this process and in the
// programs it starts, and what the runtime changes in what the tests record.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

// The SDL 1.2 runtimes, named for what they are (scripts/lib/sdl-runtime.sh):
// "classic" (SDL 1.2.15 itself), "compat-sdl2" (sdl12-compat, the SDL 1.2 API
// over SDL2) and "compat-sdl3" (sdl12-compat over sdl2-compat, the SDL2 API
// over SDL3).

// The runtime a process (0: this one) has mapped, as /proc/PID/maps shows
// its libraries: classic SDL 1.2's libSDL-1.2.so.0.N, or sdl12-compat's
// libSDL-1.2.so.1.2.N over SDL2 itself, or over sdl2-compat, which maps SDL3
// beside it. A Windows program's SDL.dll is the classic SDL 1.2 its release
// ships. Empty if the process has no SDL 1.2 mapped.
std::string runtime_of(pid_t pid = 0);

// The runtime this process runs on.
std::string runtime_in_use();

// The runtime the tests were asked to use: the SDL_RUNTIME environment
// variable that ./test.sh sets; empty if unset.
std::string runtime_asked();

// The runtime of the programs under test: the one asked for, which
// program_on_asked_runtime checks in each, else this process's own. Where
// the programs run through a launcher (an emulator, Wine, a root of another
// release) it need not be this process's.
std::string programs_runtime();

// True when the programs run on sdl12-compat, over either.
bool on_sdl12_compat();

// A line for the test output, e.g. "SDL runtime: compat-sdl2, SDL 1.2.60 from
// /usr/lib/x86_64-linux-gnu/sdl12-compat/libSDL-1.2.so.1.2.60 over
// /usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0.2600.5"; over sdl2-compat, SDL3's
// library follows.
std::string describe_runtime();

// Fails unless the runtime asked for is one of the names in the Debian
// releases' list (scripts/lib/debian-releases.txt) and, where the
// programs run here without a launcher, this process runs on it.
::testing::AssertionResult on_asked_runtime();

// The file of the SDL 1.2 library mapped into a process (0: this one), as
// /proc/PID/maps names it; empty if none is.
std::string sdl_library_of(pid_t pid = 0);

// Fails unless the launched program runs on the runtime asked for (natively,
// on the very library this process has mapped), built for its target's machine.
::testing::AssertionResult program_on_asked_runtime(pid_t pid);

// How many times a window is mapped when a program opens one window without
// OpenGL: once under classic SDL, and under sdl12-compat over SDL3. Over SDL2
// it maps a first window and takes it down again at once, then maps the one
// the program keeps.
int maps_for_one_plain_window();

// True where Caps Lock and Num Lock are reported as held while their lock is
// on (the key-down when it goes on, the key-up when it goes off, nothing
// between) and the Menu key has its own code: classic SDL, and sdl12-compat
// from 1.2.78 (testing's). 1.2.60 and 1.2.68 (12's and 13's) report every
// press and release of a lock key, and Menu as 0.
bool lock_keys_as_classic_sdl();

// The rate of what SDL's disk audio driver records from a program that mixes
// at capture_rate: the same under classic SDL; sdl12-compat opens the device
// at 44.1 kHz or more and resamples (SDL2 and SDL3 alike). Measured once in
// this process, by playing a known number of frames through the same runtime;
// for the Windows programs, capture_rate (their SDL.dll is classic SDL 1.2).
int recorded_rate();

// A length in the mixer's frames (at capture_rate) as recorded frames.
size_t recorded_frames(size_t mixer_frames);

// Standard error less the notice with which SDL's disk audio driver announces
// itself when it opens `capture` (each runtime words it its own way; a user's
// real device prints none).
std::string without_disk_audio_notice(const std::string &text, const std::string &capture);
