// The platform the programs under test were built for: this machine
// ("native"), arm64 Linux run through qemu, or Windows run through Wine. The
// test programs themselves always run natively.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// "native", "arm64" or "windows", as the test build was configured.
std::string demo_target();

bool on_windows();

// True when the programs run under an emulator or a compatibility layer.
bool emulated();

// The command words put before a program to run it on its target (empty
// natively), e.g. {"qemu-aarch64-static"}.
std::vector<std::string> demo_launcher();

// How long to wait for something that will come: the same natively, several
// times longer where the programs are emulated. A timeout only, never an
// allowance that a result is judged by.
std::chrono::milliseconds patience(std::chrono::milliseconds native);

// How the programs end a line of text: "\r\n" on Windows, whose C runtime
// writes text streams so, and "\n" elsewhere.
std::string eol();
