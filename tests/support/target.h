// The target whose programs are under test, as the run names it. The test
// programs themselves always run natively, and one test build serves every
// target: ./test.sh passes a row of the table of targets (targets.txt) to them
// in the environment (target_env in the table's library), and each fact of
// the row is read from there, never guessed from the target's name:
//   DEMO_TARGET          the target's name (default none: this test build's
//                        own programs)
//   DEMO_SYSTEM          the system its programs are built for: linux or
//                        windows (default linux, this test build's)
//   DEMO_PROGRAMS_DIR    the build folder of its programs (default this test
//                        build's own)
//   DEMO_PROGRAM_SUFFIX  what ends a program's file name, e.g. ".exe"
//                        (default none)
//   DEMO_LINE_ENDING     how its programs end a line of text: lf or crlf
//                        (default lf)
//   DEMO_INTERPOSER      its interposer that makes SDL_SetVideoMode fail
//                        (default this test build's own)
//   DEMO_LAUNCHER        the command that runs one of its programs (default
//                        none)
//   DEMO_ACCOUNT         UID:GID of the account the launcher runs them as,
//                        where that is not the tests' own (default the
//                        tests'): no row's, but a bare machine's user, which
//                        scripts/ci/bare-machine.sh names
//   DEMO_PATIENCE        how many times longer than natively to wait
//                        (default 1)
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The target's name, e.g. "arm64"; empty for this test build's own programs.
std::string demo_target();

// True when the programs are built for Windows (DEMO_SYSTEM).
bool on_windows();

// True when the programs run through their row's launcher: an emulator
// (qemu), a compatibility layer (Wine), or a root of their own; each brings
// its own build of the libraries, and the tests give none of them their
// sound server.
bool emulated();

// The command words put before a program to run it on its target (empty
// natively), e.g. {"qemu-aarch64-static"}.
std::vector<std::string> demo_launcher();

// Gives a folder the test made to the account the programs run as
// (DEMO_ACCOUNT), whose programs write there as in a folder of their own;
// nothing where they run as the tests do.
void give_to_programs_account(const std::string &folder);

// What ends the file name of one of the target's programs: "" or ".exe".
std::string program_suffix();

// The programs of the target: ostrel, kavrin, and the interposer that makes
// SDL_SetVideoMode fail (a library to preload, or on Windows an SDL.dll to put
// beside a copy of the program).
std::string ostrel_path();
std::string kavrin_path();
std::string fail_set_video_mode_path();
// On Windows, the probe that asks the programs' SDL.dll why it fails
// (tests/sdl_reason_probe.cpp).
std::string sdl_reason_probe_path();

// How long to wait for something that will come: the same natively, several
// times longer where the programs are emulated. A timeout only, never an
// allowance that a result is judged by.
std::chrono::milliseconds patience(std::chrono::milliseconds native);

// How the programs end a line of text: "\r\n" where their C runtime writes
// text streams so (Windows), "\n" elsewhere.
std::string eol();
