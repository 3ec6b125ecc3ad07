// Measuring kavrin, or its floor, in one run: pass rate and processor time
// while 1 is held, peak memory, and the key-to-report latency.
#pragma once

#include "settings.h"

#include <string>
#include <vector>

struct kavrin_figures {
    double passes_per_second = 0;   // held-1 lines per second
    double cpu_ms_per_pass = 0;
    double peak_mb = 0;             // VmHWM at the end of the held interval
    std::vector<double> latency_ms; // one per timed key press
    std::vector<double> latency_passes; // passes begun until it was reported, that one included
};

// Runs the program at `path` once. With `time_keys`, also times key presses
// from their XTEST injection to their "Evento KEY DOWN" line on the pipe,
// with 1 held so that the held-1 lines count the passes in between.
// Throws std::runtime_error when the program cannot be measured.
kavrin_figures measure_kavrin(const std::string &path, const bench_settings &settings,
                              bool time_keys);

// Runs the program at `path` once on sway's headless desktop, Wayland alone,
// whose 60 Hz output paces a swap that waits for the display: the pass rate
// and processor time while 1 is held (through wtype). Throws
// std::runtime_error when the program cannot be measured.
kavrin_figures measure_kavrin_paced(const std::string &path, const bench_settings &settings);
